#pragma once
// The saving part of the standard-budget screen: confirming, cancelling and
// deleting a budget across the header and the other parts.
#include "screen/shell/screen_part.h"

namespace eventos::screen {

class SavingPart : public ScreenPart {
  public:
    explicit SavingPart(TfrmLancPadrao& screen) : ScreenPart(screen) {}

    void sbtConfirmarClick();
    void sbtCancelarClick();
    void sbtExcluirClick();
};

} // namespace eventos::screen
