/*
 * Shows a modal warning made of a heading, a grid of products and an OK button. CriaErroProd
 * builds the dialog, hands it the list and heading, and blocks until it is dismissed. The grid
 * reads through dtsProduto, which is bound in the constructor and given its data set afterwards.
 * The button, the Enter key in the grid and Enter elsewhere in the form end in the same handler,
 * which accepts the dialog.
 */
#include "missing_price_dialog/frm_erro_lan_orca.h"

#include "platform/client/abort.h"
#include "platform/widgets/dbgrid.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace eventos::missing_price {

// Being a QPointer, this turns null by itself once the dialog is destroyed.
QPointer<TfrmErroLanOrca> frmErroLanOrca;

namespace {
// The bands have fixed heights and the root layout has no margins or spacing, so the grid gets the
// remainder: 223 - 52 - 38 = 133 pixels.
constexpr int kClientWidth = 728;
constexpr int kClientHeight = 223;
constexpr int kTopBand = 52;
constexpr int kBottomBand = 38;

// Qt reports the main key as Key_Return and the one on the numeric keypad as Key_Enter.
bool isEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}
} // namespace

const QString& TfrmErroLanOrca::defaultHeading() {
    static const QString text =
        QStringLiteral("Não há preço cadastrado para os seguintes produtos:");
    return text;
}

TfrmErroLanOrca::TfrmErroLanOrca(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmErroLanOrca"));
    setWindowTitle(QStringLiteral("Atenção"));
    setFixedSize(kClientWidth, kClientHeight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kTopBand);
    Panel1->setFocusPolicy(Qt::NoFocus);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 4, 8, 4);
    imgErroOri = new QLabel(Panel1);
    imgErroOri->setObjectName(QStringLiteral("imgErroOri"));
    imgErroOri->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    imgErroOri->setFixedSize(40, 40);
    memInforma = new QPlainTextEdit(Panel1);
    memInforma->setObjectName(QStringLiteral("memInforma"));
    memInforma->setReadOnly(true);
    memInforma->setFrameShape(QFrame::NoFrame);
    // Without focus the read-only text stays out of the tab order, leaving the keyboard to the
    // grid and the button.
    memInforma->setFocusPolicy(Qt::NoFocus);
    memInforma->setBackgroundRole(QPalette::Window);
    // The viewport would otherwise paint its own background over that of the panel.
    memInforma->viewport()->setAutoFillBackground(false);
    QFont memoFont = memInforma->font();
    memoFont.setPixelSize(13);
    memInforma->setFont(memoFont);
    memInforma->setPlainText(defaultHeading());
    top->addWidget(imgErroOri);
    top->addWidget(memInforma, 1);
    root->addWidget(Panel1);

    dbgMensagem = new eventos::widgets::TDBGrid(this);
    dbgMensagem->setObjectName(QStringLiteral("dbgMensagem"));
    dbgMensagem->setFrameShape(QFrame::NoFrame);
    dbgMensagem->setBackgroundRole(QPalette::Window);
    dbgMensagem->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgMensagem->setGridReadOnly(true);
    QFont titleFont = dbgMensagem->horizontalHeader()->font();
    titleFont.setBold(true);
    dbgMensagem->horizontalHeader()->setFont(titleFont);
    dbgMensagem->setDataSource(&dtsProduto);
    dbgMensagem->onEnterKey = [this](eventos::widgets::TDBGrid&) { btnOKClick(); };
    dbgMensagem->installEventFilter(this);
    root->addWidget(dbgMensagem, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(kBottomBand);
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(8, 4, 8, 4);
    btnOK = new QPushButton(QStringLiteral("&OK"), Panel2);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addStretch(1);
    root->addWidget(Panel2);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

TfrmErroLanOrca::~TfrmErroLanOrca() = default;

void TfrmErroLanOrca::setList(eventos::dataset::DataSet* list) {
    dtsProduto.setDataSet(list);
}

// Replaces the default heading set in the constructor; an empty text leaves the band blank.
void TfrmErroLanOrca::setHeading(const QString& text) {
    memInforma->setPlainText(text);
}

void TfrmErroLanOrca::btnOKClick() {
    accept();
}

// Receives Enter when the focused widget did not consume it. Other keys go on to QDialog, which
// keeps Escape working as a way to reject the dialog.
void TfrmErroLanOrca::keyPressEvent(QKeyEvent* event) {
    if (isEnter(event)) {
        btnOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmErroLanOrca::eventFilter(QObject* watched, QEvent* event) {
    // The grid would take Enter for itself; on this form it means OK.
    if (watched == dbgMensagem && event->type() == QEvent::KeyPress &&
        isEnter(static_cast<QKeyEvent*>(event))) {
        btnOKClick();
        // Returning true ends delivery, so the grid does not handle a key that has already closed
        // the form.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmErroLanOrca::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the form on the screen area free of taskbars each time it is shown. With a free area
    // of 1920 x 1040 at the origin, the centres are (959, 519) and (363, 111), so the form moves
    // to (596, 408).
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    update();
}

// The list must stay alive until this returns, because the grid reads it while exec() runs. With
// WA_DeleteOnClose set, exec() deletes the dialog before returning, so the local pointer must not
// be used after it. With no active window the dialog simply has no parent.
void CriaErroProd(eventos::dataset::DataSet* list, const QString& heading) {
    auto* dialog = new TfrmErroLanOrca(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    frmErroLanOrca = dialog;
    dialog->setList(list);
    dialog->setHeading(heading);
    dialog->exec();
}

} // namespace eventos::missing_price
