// The labour part: labour lines per shift and their work copy.
#include "screen/labour/labour_part.h"

#include "contracts/lookup_queries.h"
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "platform/widgets/btnpesquisa.h"
#include "screen/items/decimal_comma.h"
#include "screen/items/totals.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "screen/shell/layout_helpers.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>

namespace eventos::screen {

using eventos::client::Ajusta;
using eventos::client::EmptyString;
using eventos::client::MensErro;
using eventos::dataset::DataSet;
using eventos::dataset::State;
using eventos::widgets::ColumnDef;
using eventos::widgets::TDBGrid;
using namespace eventos::screen::layout;

namespace lk = eventos::contracts::lookup;

namespace {

// These names serve both as grid columns and as record fields, so the click, exit and key handlers
// can compare the grid's selected field with them directly.
const QString kNrTurno = QStringLiteral("NRTURNO");
const QString kCdArvProd = QStringLiteral("CDARVPROD");
const QString kQtProdMObra = QStringLiteral("QTPRODMOBRA");
const QString kVrCobrMObra = QStringLiteral("VRCOBRMOBRA");
const QString kCdGrTotaProd = QStringLiteral("CDGRTOTAPROD");

QString text(const DataSet& set, const QString& field) {
    return fieldText(set, field);
}

void put(DataSet& set, const QString& field, const QVariant& value) {
    set.fieldByName(field).setValue(value);
}

// A pick from a cell button edits the line it lands in.
void editLine(DataSet& set) {
    // A line already in edit or insert keeps that state, so values typed before the pick stay in
    // the same edit.
    if (set.state() == State::Browse)
        set.edit();
}

// Whether the line's field now holds another value than when its edit began
// (codes compared as the office types them, case aside).
bool changedInEdit(const DataSet& set, const QString& field) {
    const dataset::Field& f = set.fieldByName(field);
    return f.asString().compare(f.oldValue().toString(), Qt::CaseInsensitive) != 0;
}

} // namespace

LabourPart::LabourPart(TfrmLancPadrao& screen)
    : ScreenPart(screen), qryTurno(lk::qryTurno()), qryVd_Equipe(lk::qryVd_Equipe()),
      qryPesqTota(lk::qryPesqTota()), qryVdGrTotaProd(lk::qryVdGrTotaProd()) {
    // The sources for shifts and totalisation groups show the queries' own sets. The one for
    // labour products shows cdsPesqProdMao, which stays without data until loadLabourProducts
    // fills it.
    dtsMaoObra.setDataSet(&cdsMaoObra);
    dtsTurno.setDataSet(&qryTurno->dataSet());
    dtsPesqTota.setDataSet(&qryPesqTota->dataSet());
    dtsPesqProdMao.setDataSet(&cdsPesqProdMao);
}

LabourPart::~LabourPart() = default;

// Must run before wire, which connects to the grid created here. The grid is a child of the page
// widget.
void LabourPart::buildPage(QWidget* page) {
    tshMaoObra = page;
    auto* body = pageBody(tshMaoObra);
    body->addLayout(S.header().buildLabourPriceBase(tshMaoObra));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    dbgMaoObra = new widgets::TDBGrid(tshMaoObra);
    dbgMaoObra->setObjectName(QStringLiteral("dbgMaoObra"));
    dbgMaoObra->setDataSource(&dtsMaoObra);
    // The hidden and read-only columns are filled by code: DSTURNO follows the shift, CDPRODUTO
    // and NMPRODUTO follow the labour product, both on a pick and when a typed code is checked.
    dbgMaoObra->setColumns({
        ColumnDef::of(kNrTurno, QStringLiteral("Turno"), 38).withButton(),
        ColumnDef::of(QStringLiteral("DSTURNO")).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("CDPRODUTO"), QStringLiteral("Mão de Obra")).hidden(),
        ColumnDef::of(kCdArvProd).withButton(),
        ColumnDef::of(QStringLiteral("NMPRODUTO")).readOnlyColumn(),
        ColumnDef::of(kQtProdMObra).titleAligned(right),
        ColumnDef::of(kCdGrTotaProd).withButton(),
        ColumnDef::of(kVrCobrMObra, QString(), 80).titleAligned(right),
    });
    // A new line is typed from its shift: a shift typed in another column
    // would be read as a labour code or a quantity.
    dbgMaoObra->setNewRecordField(kNrTurno);
    body->addWidget(dbgMaoObra, 1);
}

void LabourPart::wire() {
    using eventos::client::guard;
    QObject::connect(&dtsMaoObra, &dataset::DataSource::stateChange, &S,
                     [this] { guard([this] { dtsMaoObraStateChange(); }); });
    cdsMaoObra.afterInsert = [this](DataSet&) { cdsMaoObraAfterInsert(); };
    cdsMaoObra.beforePost = [this](DataSet&) { cdsMaoObraBeforePost(); };
    // The work copy and the totals panel follow every posted line, and a line
    // removed in the grid no longer counts for the duplicate check nor the total.
    const auto followLines = [this](DataSet&) {
        // The copy is made again before the totals are shown, because MostraTotais sums labour
        // over cdsMaoObraAux and not over the lines themselves.
        cdsMaoObraAfterPost();
        S.items().MostraTotais();
    };
    cdsMaoObra.afterPost = followLines;
    // Deleting shares the steps of a post, then tells the screen, so detailDeleted runs when copy
    // and totals already leave the line out.
    cdsMaoObra.afterDelete = [this, followLines](DataSet& set) {
        followLines(set);
        S.detailDeleted();
    };
    QObject::connect(dbgMaoObra, &TDBGrid::editButtonClicked, &S, [this](const QString& field) {
        guard([this, field] { dbgMaoObraEditButtonClick(field); });
    });
    dbgMaoObra->onColExit = [this](TDBGrid&) { dbgMaoObraColExit(); };
    dbgMaoObra->onKeyPress = [this](TDBGrid&, QKeyEvent* e) { return dbgMaoObraKeyPress(e); };
}

void LabourPart::dtsMaoObraStateChange() {
    S.detailStateChange(cdsMaoObra);
}

void LabourPart::cdsMaoObraAfterPost() {
    // The copy holds only posted lines of the current budget. Vd_MaoObra looks for duplicates in
    // it, so a line still being typed is not found there with its new values.
    refreshWorkCopy(cdsMaoObraAux, cdsMaoObra, filtroOrcamentoCorrente(S.cdsOrcaFesta));
}

void LabourPart::incluir() {
    dbgMaoObra->setFocus(Qt::OtherFocusReason);
    // The shift column is chosen before the insert, so the new line opens with the cursor on the
    // field that has to be filled first.
    dbgMaoObra->setSelectedField(kNrTurno);
    cdsMaoObra.insert();
}

void LabourPart::pageShown() {
    dbgMaoObra->setFocus(Qt::OtherFocusReason);
    dbgMaoObra->setSelectedField(kNrTurno);
}

// --- labour lines -------------------------------------------------------------------

void LabourPart::loadLabourProducts() {
    // The product list depends on the price base, the shift of the current line and the header's
    // QTCONVORCEVE. It is fetched on every call, since a list loaded for another shift may not fit
    // this line.
    const QJsonValue reply =
        S.server().GetProdMObra(S.header().dbePreBase->text(), text(cdsMaoObra, kNrTurno),
                                fieldNumber(S.cdsOrcaFesta, QStringLiteral("QTCONVORCEVE")));
    cdsPesqProdMao.setData(eventos::client::packetAt(reply, 0));
}

// Each branch shows its search first and touches the line only after a pick. Closing the search
// without one leaves the line's state and values as they were.
void LabourPart::dbgMaoObraEditButtonClick(const QString& fieldName) {
    const auto& msg = S.msgPadrao;
    if (fieldName == kCdArvProd) {
        loadLabourProducts();
        if (!widgets::Pesquisar(&dtsPesqProdMao,
                                contracts::searchTitle(msg, QStringLiteral("PRODUTOMAO"),
                                                       QStringLiteral("MaoObra_Nao_Cad"))))
            return;
        const DataSet& picked = cdsPesqProdMao;
        editLine(cdsMaoObra);
        put(cdsMaoObra, kCdArvProd, text(picked, kCdArvProd));
        put(cdsMaoObra, QStringLiteral("CDPRODUTO"), text(picked, QStringLiteral("CDPRODUTO")));
        put(cdsMaoObra, QStringLiteral("NMPRODUTO"), text(picked, QStringLiteral("NMPRODUTO")));
        // A pick brings the list's price, group and paid value whatever unit().boP says; that
        // switch matters only in Vd_MaoObra.
        put(cdsMaoObra, kVrCobrMObra, picked.fieldByName(QStringLiteral("VRITEPREBASE")).value());
        put(cdsMaoObra, kCdGrTotaProd, text(picked, kCdGrTotaProd));
        // The paid value is spelled VRPAGOMAOOBRA in the product list and VRPAGOMOBRA in the line.
        put(cdsMaoObra, QStringLiteral("VRPAGOMOBRA"),
            picked.fieldByName(QStringLiteral("VRPAGOMAOOBRA")).value());
    } else if (fieldName == kNrTurno) {
        qryTurno->Close();
        qryTurno->Open();
        if (!widgets::Pesquisar(*qryTurno, &dtsTurno, msg.Msg(QStringLiteral("TURNO"))))
            return;
        editLine(cdsMaoObra);
        put(cdsMaoObra, kNrTurno, qryTurno->FieldByName(kNrTurno).asString());
        put(cdsMaoObra, QStringLiteral("DSTURNO"),
            qryTurno->FieldByName(QStringLiteral("DSTURNO")).asString());
    } else if (fieldName == kCdGrTotaProd) {
        qryPesqTota->Close();
        qryPesqTota->Open();
        if (!widgets::Pesquisar(*qryPesqTota, &dtsPesqTota, msg.Msg(QStringLiteral("TOTALIZACAO"))))
            return;
        editLine(cdsMaoObra);
        put(cdsMaoObra, kCdGrTotaProd, qryPesqTota->FieldByName(kCdGrTotaProd).asString());
    }
}

// Checks only the column being left, and with required false: an empty shift or product may be
// left for later, and the same checks demand it when the line is posted.
void LabourPart::dbgMaoObraColExit() {
    if (!cdsMaoObra.isEditing())
        return;
    const QString field = dbgMaoObra->selectedField();
    if (field == kNrTurno) {
        // Vd_Equipe ends by moving the cursor to the labour product. The flag makes
        // focusLabourProduct postpone that move, and it is cleared on failure too, or later jumps
        // would be queued as well.
        columnExitRunning_ = true;
        try {
            Vd_Equipe(false);
        } catch (...) {
            columnExitRunning_ = false;
            throw;
        }
        columnExitRunning_ = false;
    } else if (field == kCdArvProd) {
        // Leaving the product column is where the price list's values come in.
        unit().boP = true;
        // The switch lives in the shared unit() state, so it is turned off on both ways out. Left
        // on, the check before a post would replace a charged value typed by hand with the list's.
        try {
            Vd_MaoObra(false);
        } catch (...) {
            unit().boP = false;
            throw;
        }
        unit().boP = false;
    }
}

// Returning true swallows the key. Only the quantity and the charged value go through Vd_Virgula
// first; the tests below it apply whatever column is selected.
bool LabourPart::dbgMaoObraKeyPress(QKeyEvent* event) {
    const QString field = dbgMaoObra->selectedField();
    if (field == kQtProdMObra || field == kVrCobrMObra) {
        try {
            if (Vd_Virgula(*dbgMaoObra, field, event))
                return true;
        } catch (const eventos::client::SilentAbort&) {
            return true; // reported already; the key stays out
        }
    }
    const QString typed = event->text();
    // No exponents and no signs in a labour line: "1e3" or "-2" is a typing slip.
    if (S.dtsPadrao->state() != State::Inactive &&
        (typed == QLatin1String("e") || typed == QLatin1String("E")))
        return true;
    return typed == QLatin1String("+") || typed == QLatin1String("-");
}

void LabourPart::cdsMaoObraAfterInsert() {
    // Two of the three values the work copy filters by are set here; NRORCAEVENTO follows in
    // cdsMaoObraBeforePost. A line that differs from the header in one of them would be missing
    // from the copy, and so from the labour total and the duplicate check.
    put(cdsMaoObra, QStringLiteral("CDFILIAL"), unit().stFilial);
    put(cdsMaoObra, QStringLiteral("NRSEQORCAEVE"), QStringLiteral("00"));
}

bool LabourPart::untouchedNewLine() const {
    return cdsMaoObra.state() == State::Insert && !cdsMaoObra.modified();
}

void LabourPart::cdsMaoObraBeforePost() {
    // The Mão de Obra page opens an empty line for a budget being edited; left
    // as it came it is no labour and goes away instead of being stored.
    if (untouchedNewLine()) {
        cdsMaoObra.cancel();
        return;
    }
    // Taken before the checks below, so it holds the code as it stands in the line, not yet
    // replaced by the one found in the product list.
    unit().stLocArvProd = text(cdsMaoObra, kCdArvProd);
    // The charged value stays as typed in the line or taken from the price list.
    put(cdsMaoObra, QStringLiteral("NRORCAEVENTO"),
        text(S.cdsOrcaFesta, QStringLiteral("NRORCAEVENTO")));
    // An empty quantity becomes a plain 0, which the last check of this method then refuses with
    // the QTMAO message.
    dataset::Field& qt = cdsMaoObra.fieldByName(kQtProdMObra);
    if (qt.isNull() || qt.asFloat() == 0)
        qt.setAsFloat(0);
    // The shift is part of the line's key on the server: never stored empty.
    Vd_Equipe(true);
    // The shift must be settled first: the product list is loaded for it, and the duplicate check
    // searches for the pair with the shift as Vd_Equipe left it.
    Vd_MaoObra(true);
    Vd_GrTotaMao();
    // Checked last, so a wrong code is reported before a wrong quantity. 0 and -1 are refused, 0.5
    // passes. The page comes forward before the cursor is placed and the message raised.
    if (qt.asFloat() <= 0 && !cdsMaoObra.isEmpty()) {
        bringPageToFront();
        dbgMaoObra->focusColumn(kQtProdMObra);
        MensErro(S.msgPadrao.Msg(QStringLiteral("QTMAO")));
    }
}

void LabourPart::bringPageToFront() {
    if (S.activePage() == tshMaoObra)
        return;
    {
        // The page control emits no signals during the switch, so handlers connected to its page
        // change do not run in the middle of a check. The blocker ends with this block, before the
        // buttons are updated.
        const QSignalBlocker quiet(S.pgcPadrao);
        S.SetActivePage(tshMaoObra);
    }
    S.HabilitaBotoes();
}

void LabourPart::focusLabourProduct() {
    if (!columnExitRunning_) {
        dbgMaoObra->focusColumn(kCdArvProd);
        return;
    }
    // Leaving the shift column: the grid finishes its own move first, so the
    // jump to the labour product follows it, on the same line.
    QPointer<TDBGrid> grid = dbgMaoObra;
    // The row is remembered because the move may also leave the line. If the user goes from row 3
    // to row 4, the queued jump finds another row and does nothing; it also does nothing once the
    // edit has ended or the cursor is already on the product.
    const int row = grid->currentIndex().row();
    QMetaObject::invokeMethod(
        grid,
        [grid, row] {
            if (grid && grid->currentIndex().row() == row && grid->selectedField() != kCdArvProd &&
                grid->dataSet()->isEditing())
                grid->focusColumn(kCdArvProd);
        },
        Qt::QueuedConnection);
}

// --- checks -------------------------------------------------------------------------

void LabourPart::Vd_Equipe(bool required) {
    if (!cdsMaoObra.isEditing())
        return;
    try {
        // The confirm command checks the shift before any post: what is typed counts.
        dbgMaoObra->commitCellEditor();
        // Asked after the cell editor is committed, since a shift still in the editor would not
        // yet count as a change and the line would pass for untouched.
        if (untouchedNewLine())
            return;
        dataset::Field& turno = cdsMaoObra.fieldByName(kNrTurno);
        if (EmptyString(turno.asString())) {
            if (required)
                MensErro(S.msgPadrao.Msg(QStringLiteral("Turno_Inf")));
            return;
        }
        turno.setAsString(Ajusta(turno.asString(), 2));
        if (!lookupCode(*qryVd_Equipe, QStringLiteral("P_NRTURNO"), turno.asString(), 2))
            MensErro(S.msgPadrao.Msg(QStringLiteral("Turno_Nao_Cad")));
        // The code is taken over as the lookup returned it, so the line and the later pair search
        // use the registered spelling. This relies on MensErro leaving by exception when nothing
        // was found.
        turno.setAsString(qryVd_Equipe->FieldByName(kNrTurno).asString());
        put(cdsMaoObra, QStringLiteral("DSTURNO"),
            qryVd_Equipe->FieldByName(QStringLiteral("DSTURNO")).asString());
        focusLabourProduct();
    } catch (...) {
        // Whatever fails above, the user is brought back to the shift. The exception goes on, so
        // the caller's remaining checks do not run.
        bringPageToFront();
        dbgMaoObra->focusColumn(kNrTurno);
        throw;
    }
}

void LabourPart::Vd_MaoObra(bool required) {
    if (!cdsMaoObra.isEditing())
        return;
    try {
        const QString code = text(cdsMaoObra, kCdArvProd);
        if (EmptyString(code)) {
            if (required)
                MensErro(S.msgPadrao.Msg(QStringLiteral("MaoObra_Inf")));
            return;
        }
        loadLabourProducts();
        // On success the list stands on the matching record, and everything read through found
        // below comes from that record.
        if (!locateTreeCode(cdsPesqProdMao, kCdArvProd, code))
            MensErro(S.msgPadrao.Msg(QStringLiteral("MaoObra_N_Cad")));
        const DataSet& found = cdsPesqProdMao;
        const QString product = text(found, kCdArvProd);
        // A pair (shift, labour product) occurs once in a budget: checked
        // whenever either half of it is new to the line.
        const bool pairChanged = cdsMaoObra.state() == State::Insert ||
                                 changedInEdit(cdsMaoObra, kCdArvProd) ||
                                 changedInEdit(cdsMaoObra, kNrTurno);
        // The copy still contains the line being edited as last posted. Without the pairChanged
        // test, a line for shift 01 where only the quantity changes would find itself and be
        // refused as a duplicate.
        if (pairChanged && cdsMaoObraAux.locate(QStringLiteral("NRTURNO;CDARVPROD"),
                                                {text(cdsMaoObra, kNrTurno), product}))
            MensErro(S.msgPadrao.Msg(QStringLiteral("MAO_JA_CAD")));
        put(cdsMaoObra, kCdArvProd, product);
        put(cdsMaoObra, QStringLiteral("NMPRODUTO"), text(found, QStringLiteral("NMPRODUTO")));
        put(cdsMaoObra, QStringLiteral("CDPRODUTO"), text(found, QStringLiteral("CDPRODUTO")));
        // True while the product column is being left, so price, group and paid value come from
        // the list then. On a post it is off and only the codes and the name are renewed: with 50
        // in the list and 45 typed afterwards, 45 is stored.
        if (unit().boP) {
            put(cdsMaoObra, kVrCobrMObra,
                found.fieldByName(QStringLiteral("VRITEPREBASE")).value());
            put(cdsMaoObra, kCdGrTotaProd, text(found, kCdGrTotaProd));
            put(cdsMaoObra, QStringLiteral("VRPAGOMOBRA"),
                found.fieldByName(QStringLiteral("VRPAGOMAOOBRA")).value());
        }
    } catch (...) {
        bringPageToFront();
        dbgMaoObra->focusColumn(kCdArvProd);
        throw;
    }
}

// Runs only from cdsMaoObraBeforePost. The group is optional, so an empty one passes, but a filled
// one must exist.
void LabourPart::Vd_GrTotaMao() {
    try {
        dataset::Field& grupo = cdsMaoObra.fieldByName(kCdGrTotaProd);
        if (EmptyString(grupo.asString()))
            return;
        grupo.setAsString(Ajusta(grupo.asString(), 3));
        if (!lookupCode(*qryVdGrTotaProd, QStringLiteral("P_CDGRTOTAPROD"), grupo.asString(), 3)) {
            // The cursor goes to the group only when the code is unknown. If the lookup itself
            // fails, the page still comes to the front but the selected column stays.
            dbgMaoObra->focusColumn(kCdGrTotaProd);
            MensErro(S.msgPadrao.Msg(QStringLiteral("GRTOTA_N_CAD")));
        }
    } catch (...) {
        bringPageToFront();
        throw;
    }
}

} // namespace eventos::screen
