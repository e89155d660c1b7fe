#pragma once
// Message tables: ordered KEY|TEXT lines owned by a form; code refers to a text
// only by its key. Keys are compared in full and case-sensitively.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace eventos::client {

enum class DialogType { Warning, Error, Information, Confirmation };
enum class Button { Yes = 0x1, No = 0x2, Ok = 0x4, Cancel = 0x8 };

// Modal results of the platform's dialogs.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;
// ShowMsgAlert: the first caption returns 10, the second 11, and so on.
inline constexpr int mrFirstCaption = 10;

class TMessages {
  public:
    TMessages() = default;
    explicit TMessages(const QStringList& lines); // "KEY|TEXT" lines
    void setLines(const QStringList& lines);      // text is everything after the first '|'
    const QStringList& lines() const { return lines_; }
    bool contains(const QString& key) const;

    // The text of the key; a missing key throws ProgrammingError naming it.
    QString Msg(const QString& key) const;
    // Question with the given buttons; returns the modal result (mrYes consents).
    int ShowMsg(const QString& key, DialogType type, QList<Button> buttons,
                int helpContext = 0) const;
    // One button per caption key, in order, each captioned by its key's text;
    // returns mrFirstCaption + index of the button chosen, mrNone when closed.
    int ShowMsgAlert(const QString& key, DialogType type, const QStringList& captionKeys,
                     int helpContext = 0) const;

  private:
    QStringList lines_;
    QList<std::pair<QString, QString>> entries_;
};

} // namespace eventos::client
