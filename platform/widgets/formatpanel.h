#pragma once
// Formatting bar for a rich-text editor (TFormatPanel): copy, paste, undo,
// font, size, bold, italic, underline, alignment, bullets and colour. The
// buttons follow the format at the editor's cursor.
#include <QPointer>
#include <QWidget>

class QComboBox;
class QKeyEvent;
class QFontComboBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

namespace eventos::widgets {

class TFormatPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TFormatPanel(QWidget* parent = nullptr);
    void setEditor(QTextEdit* editor);
    QTextEdit* editor() const { return editor_; }

    QToolButton* btnCopiar;
    QToolButton* btnColar;
    QToolButton* btnVoltar;
    QFontComboBox* cbxFonte;
    QComboBox* cbxTamanho;
    QToolButton* btnNegrito;
    QToolButton* btnItalico;
    QToolButton* btnSublinhado;
    QToolButton* btnEsquerda;
    QToolButton* btnCentro;
    QToolButton* btnDireita;
    QToolButton* btnMarcador;
    QToolButton* btnCores;

    // Applies a colour to the selection (the colour button asks for one).
    void applyColor(const QColor& color);

    // The button a key presses in an editor with a format bar (Ctrl+B, Ctrl+I,
    // Ctrl+U as bold, italic, underline), nullptr for any other key or widget.
    // These keys belong to the editor, not to the window's shortcuts.
    static QToolButton* buttonForKey(const QObject* editor, const QKeyEvent* event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void mergeFormat(const QTextCharFormat& format);
    void followCursor();
    void setAlignment(Qt::Alignment a);
    void toggleBullets();
    QPointer<QTextEdit> editor_;
    QList<QMetaObject::Connection> links_;
};

} // namespace eventos::widgets
