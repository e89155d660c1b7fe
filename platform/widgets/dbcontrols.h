#pragma once
// Data-aware and special edit controls.
//
// A bound control shows its field of the current record and follows the data
// source's data changes. It writes what the user typed into the field when the
// set asks (updateRecordRequested, before beforePost runs) and when the focus
// leaves it, then runs its onExit check; a failing check keeps the focus there.
// Typing into a control of a browsing set puts the set into edit (auto-edit);
// when the set cannot be edited the keystroke is refused.
#include "platform/dataset/dataset.h"
#include "platform/widgets/focus.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <functional>

class QToolButton;

namespace eventos::widgets {

// What a bound control shares: its data source, its field and the hooks the
// screen attaches (plain members; detach by assigning nullptr).
class DataLink : public ExitCheckable {
  public:
    virtual ~DataLink() = default;
    eventos::dataset::DataSource* dataSource() const { return source_; }
    QString dataField() const { return fieldName_; }
    // The bound field, nullptr when unbound or the set lacks it.
    eventos::dataset::Field* field() const;
    // The control's widget.
    virtual QWidget* widget() = 0;
    // Writes the control's pending text into the field (no-op when unchanged).
    virtual void updateRecord() = 0;
    // Shows the field's current value, dropping any pending text.
    virtual void refresh() = 0;
    bool isModified() const { return modified_; }
    bool runExitInPlace() override;

    std::function<void()> onEnter;
    std::function<void()> onExit;   // after the text was written; may MensErro
    std::function<void()> onChange; // the user changed the text

  protected:
    void bind(eventos::dataset::DataSource* source, const QString& field, QObject* context);
    // Auto-edit before the user's first change; false when the set is not editable.
    bool beginUserEdit();
    void leave(QWidget* self, Qt::FocusReason reason);
    void enter();
    QPointer<eventos::dataset::DataSource> source_;
    QString fieldName_;
    bool modified_ = false;
    bool loading_ = false; // while the control shows the field, changes are not the user's
    bool inOwnEdit_ = false;
    QList<QMetaObject::Connection> links_;
};

// Line edit bound to a field (TDBEdit).
class TDBEdit : public QLineEdit, public DataLink {
    Q_OBJECT
  public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;
    void setDataSource(eventos::dataset::DataSource* source);
    void setDataField(const QString& fieldName);
    // The most characters (Unicode code points, as the field counts them) the
    // edit holds; these hide QLineEdit's, which count UTF-16 units. A string
    // field sets its size when bound.
    void setMaxLength(int characters);
    int maxLength() const;
    void setUpperCase(bool on) { upperCase_ = on; }
    bool upperCase() const { return upperCase_; }

    QWidget* widget() override { return this; }
    void updateRecord() override;
    void refresh() override;

    // Every key press before the edit handles it (event->text() holds the
    // typed character); true swallows the key, and so does a hook that fails
    // (MensErro: the key was refused).
    std::function<bool(QKeyEvent*)> onKeyPress;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    void rebind();
    void onTextEdited(const QString& text);
    bool upperCase_ = false;
};

// Rich-text memo bound to a blob field holding the document as HTML bytes (TDBRichEdit).
class TDBRichEdit : public QTextEdit, public DataLink {
    Q_OBJECT
  public:
    explicit TDBRichEdit(QWidget* parent = nullptr);
    ~TDBRichEdit() override;
    void setDataSource(eventos::dataset::DataSource* source);
    void setDataField(const QString& fieldName);
    // True when the editor holds any visible text.
    bool hasText() const;

    QWidget* widget() override { return this; }
    void updateRecord() override;
    void refresh() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    void rebind();
    void onContentsChanged();
};

// Masked edit with masks in the form "mask;keepLiterals;blank" ("99:99;0; ",
// ">aaaa;0; "): 0 a required digit, 9 an optional digit, L/l a letter, A/a a
// letter or digit, C/c any character (upper case: required), > upper case,
// < lower case, \ the next character literally. Text() is the edit's value:
// with keepLiterals 0 the literals are left out; an empty position is the
// blank character; a mask edit nobody typed in gives "".
class TMaskEdit : public QLineEdit, public ExitCheckable {
    Q_OBJECT
  public:
    explicit TMaskEdit(QWidget* parent = nullptr);
    void setEditMask(const QString& mask);
    QString editMask() const { return mask_; }
    // The value, as described above.
    QString Text() const;
    // Sets the value in the same form Text() gives (without literals when
    // keepLiterals is 0).
    void setValue(const QString& value);
    // The text with literals, blanks for empty positions.
    QString editText() const;
    // The Qt input mask the Delphi-style mask maps to.
    static QString toQtMask(const QString& mask);

    std::function<void()> onEnter;
    std::function<void()> onExit; // may MensErro: the focus stays
    bool runExitInPlace() override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    struct Slot {
        bool literal;
        QChar ch;
    };
    QList<Slot> slots_;
    QString mask_;
    bool keepLiterals_ = true;
    QChar blank_ = QLatin1Char(' ');
};

// Number edit (pt-BR: decimal comma): shows numbers with its Decimals and
// accepts only digits, one comma and a leading minus.
class TNumberEdit : public QLineEdit, public ExitCheckable {
    Q_OBJECT
  public:
    explicit TNumberEdit(QWidget* parent = nullptr);
    int Decimals() const { return decimals_; }
    void setDecimals(int d);
    // Thousands dots ("1.234,56") when on; off by default.
    void setThousands(bool on) { thousands_ = on; }
    // Shows x rounded half away from zero to Decimals places: 2,675 -> "2,68".
    void SetNumber(double x);
    // The value typed (0 when empty or not a number).
    double Number() const;
    bool isEmptyNumber() const;

    std::function<void()> onExit;
    bool runExitInPlace() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int decimals_ = 2;
    bool thousands_ = false;
};

// Record navigator: first, prior, next, last on a data source's set. The
// buttons follow the current record's place in the set's order, also when a
// new index order or filter moves it.
class TDBNavigator : public QWidget {
    Q_OBJECT
  public:
    enum class Button { First, Prior, Next, Last };
    explicit TDBNavigator(QWidget* parent = nullptr);
    void setDataSource(eventos::dataset::DataSource* source);
    eventos::dataset::DataSource* dataSource() const { return source_; }
    QToolButton* button(Button b) const;
    // Moves the set as the button says, then emits clicked (under the guard).
    void press(Button b);
    // Runs before the set moves; a failure (a refused question) keeps it
    // where it is and nothing is emitted.
    std::function<void(Button)> beforeAction;

  signals:
    // The set has already moved when this is emitted.
    void clicked(eventos::widgets::TDBNavigator::Button button);

  private:
    void updateButtons();
    void linkSet();
    QPointer<eventos::dataset::DataSource> source_;
    QToolButton* buttons_[4] = {};
    QList<QMetaObject::Connection> links_;
    QList<QMetaObject::Connection> setLinks_; // the position in the set's order
};

} // namespace eventos::widgets
