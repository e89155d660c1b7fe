#pragma once
// Base of the filter dialogs (TfrmFiltroPadrao): a frame for the dialog's own
// controls (grbFiltroPadrao), the buttons Confirmar and Cancelar, and named
// option lists the user saves and loads again. The options of a dialog live in
// the user's settings under its screen code; each is a list of name=value
// lines (Opcoes) that the derived dialog fills before a save (override
// btfSaveOpcClick: fill, then call the base) and reads after a load (override
// btfLoadOpcClick: call the base, then read).
//
// Outcome: modal result 1 confirmed, 2 cancelled (also when the window is
// closed); ModalResult() keeps it after the dialog has closed.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QPushButton;
class QToolButton;

namespace eventos::widgets {

class TfrmFiltroPadrao : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFiltroPadrao(const QString& screenCode, QWidget* parent = nullptr);
    ~TfrmFiltroPadrao() override;

    QString screenCode() const { return screenCode_; }
    void create(); // runs FormCreate once; also done on the first show

    QGroupBox* grbFiltroPadrao;
    QPushButton* sbtConfirma;
    QPushButton* sbtCancel;
    QComboBox* cbxOpcoes; // saved names; editable to type a new one
    QToolButton* btfSaveOpc;
    QToolButton* btfLoadOpc;
    QToolButton* btfDeleteOpc;

    // The option list being saved or just loaded (name=value lines).
    QStringList Opcoes;
    QString optionValue(const QString& name) const;
    void setOptionValue(const QString& name, const QString& value);

    // Saved option names of this dialog, sorted.
    QStringList savedOptionNames() const;

    int ModalResult() const { return modalResult_; }

    virtual void FormCreate();
    virtual void FormActivate();
    virtual void FormClose();
    // Base: ends the dialog confirmed.
    virtual void sbtConfirmaClick();
    // Base: ends the dialog cancelled.
    virtual void sbtCancelClick();
    // Base: stores Opcoes under the name in cbxOpcoes (asks before replacing).
    virtual void btfSaveOpcClick();
    // Base: reads the options of the chosen name into Opcoes.
    virtual void btfLoadOpcClick();
    // Base: asks, then removes the chosen name.
    virtual void btfDeleteOpcClick();

    void done(int result) override;
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void reloadNames(const QString& select = {});
    QString settingsKey() const;
    QString screenCode_;
    bool created_ = false;
    int modalResult_ = 0;
};

} // namespace eventos::widgets
