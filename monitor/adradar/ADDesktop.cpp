/*
 * Shows the ad log in a table and deletes records from it on the server. When the log thread ends
 * a pass, a queued call brings control to the GUI thread, where flush leads to updateTable, which
 * copies the thread's records into the model. The model then signals refreshSelect, and the page
 * copies the selected records anew. The context menu works on a frozen copy of that selection.
 * After a successful delete the record is also taken out of the thread's store, since the next
 * updateTable reads from there.
 */
#include "ADDesktop.h"

#include "ADDesktopModel.h"
#include "AdLogThread.h"
#include "AdRadarTables.h"
#include "ui_ADDesktop.h"

#include "dataaccess/AdRadarLog.h"
#include "widgets/LineDelegate.h"
#include "widgets/TableViewState.h"
#include "widgets/VnMessageBox.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>

namespace {

// How many failed entries a report names one by one.
constexpr int kReportedEntries = 10;

// The wait cursor while the GUI thread waits for the server.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
    // gives it on every way out of the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a second time and take off a cursor it had not set.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Only for a result other than 0: 1 is a refusal, and any other value is reported as no answer.
QString deleteFailure(int result)
{
    return result == 1 ? QStringLiteral("服务器拒绝了删除") : QStringLiteral("服务器无响应");
}

} // namespace

ADDesktop::ADDesktop(QWidget *parent)
    : ADBase(parent),
      ui(std::make_unique<Ui::ADDesktop>())
{
    ui->setupUi(this);
    connect(this, &ADDesktop::flush, this, &ADDesktop::flushSection);
    // The pass is queued to this thread and flush() emitted here: emitted on
    // the log thread it would call direct receivers there, racing the GUI
    // thread that makes and destroys them. (Queued by name: Qt makes the
    // event inside its own locks.)
    m_thread = std::make_unique<AdLogThread>(
        [this](int) { QMetaObject::invokeMethod(this, "onPassEnded", Qt::QueuedConnection); });
    // The thread may start before the table exists: the end of a pass is only queued, and the
    // constructor runs no event loop that could deliver it.
    m_thread->start();
    initTable();
    initMenu();
    // Hidden until the first pass has shown whether there are records.
    ui->hintLable->hide();
}

ADDesktop::~ADDesktop()
{
    // The thread's callback uses this object, so the thread has to go while the object is still
    // whole. Calls still queued are discarded by QObject's destructor.
    m_thread.reset();
}

VnAbstractTableView *ADDesktop::table() const
{
    return ui->table;
}

void ADDesktop::setMenuRunnerForTest(MenuRunner runner)
{
    m_menuRunner = std::move(runner);
}

void ADDesktop::initTable()
{
    m_model = new ADDesktopModel(this);
    VnAbstractTableView *table = ui->table;
    table->setTableModel(m_model);
    auto *delegate = new LineDelegate(table, true);
    // setItemDelegate does not take ownership; the parent makes the table delete it.
    delegate->setParent(table);
    table->setItemDelegate(delegate);

    QHeaderView *header = table->horizontalHeader();
    header->show();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setHeaderResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setRowHeight(40);
    header->setFixedHeight(40);
    table->setShowGrid(false);
    table->setAlternatingRowColors(false);
    table->setColumnWidths(g_adDesktopColumns);

    connect(m_model, &ADDesktopModel::refreshSelect, this, &ADDesktop::modelRefreshSelect);
    // A view gets a new selection model along with a new model, so this must come after
    // setTableModel.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ADDesktop::slotSelectionChanged);
    connect(table, &QWidget::customContextMenuRequested, this, &ADDesktop::onTable_customContextMenuRequested);
}

// Both actions work from m_menuRecords and do nothing when it is empty, as it is outside an open
// menu.
void ADDesktop::initMenu()
{
    m_menu = new QMenu(this);
    connect(m_menu->addAction(QStringLiteral("清除此条记录")), &QAction::triggered, this, &ADDesktop::onDeleteRecord);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("清除全部记录")), &QAction::triggered, this,
            &ADDesktop::onDeleteAllRecord);
}

// Called by name from the constructor's callback: after a rename, or if it stops being a slot, the
// call fails only at run time.
void ADDesktop::onPassEnded()
{
    emit flush();
}

void ADDesktop::flushSection()
{
    updateTable();
}

void ADDesktop::updateTable()
{
    const QVector<AdRadarLogRecord> records = m_thread->records();
    // Taken before the records are replaced and restored after, so that a refresh does not lose
    // the user's place in the table.
    const TableViewState state = TableViewState::save(ui->table);
    m_model->setRecords(records);
    state.restore(ui->table);
    const bool any = !records.isEmpty();
    ui->table->setVisible(any);
    ui->hintLable->setVisible(!any);
}

void ADDesktop::collectSelection()
{
    m_selected.clear();
    QItemSelectionModel *selection = ui->table->selectionModel();
    if (!selection)
        return;
    int previousRow = -1;
    const QModelIndexList indexes = selection->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        // The selection lists cells, not rows: cells of rows 3, 3, 3, 5, 5 give two records. Only
        // neighbours are compared, so this relies on the cells of a row coming together.
        if (index.row() == previousRow)
            continue;
        previousRow = index.row();
        if (index.row() < m_model->rowCount())
            m_selected.append(m_model->recordAt(index.row()));
    }
}

void ADDesktop::slotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    collectSelection();
}

void ADDesktop::modelRefreshSelect()
{
    // The model moves the selection with its rows; only the copy follows.
    collectSelection();
}

void ADDesktop::onTable_customContextMenuRequested(const QPoint &)
{
    collectSelection();
    if (m_selected.isEmpty())
        return;
    m_menuRecords = m_selected;
    if (m_menuRunner)
        m_menuRunner(*m_menu);
    else
        m_menu->exec(QCursor::pos());
    // The actions' slots have run by the time exec returns, so the copy is no longer needed.
    m_menuRecords.clear();
}

// Deletes one record per exchange; a failure is noted and the rest still get their turn.
void ADDesktop::onDeleteRecord()
{
    const QVector<AdRadarLogRecord> records = m_menuRecords;
    if (records.isEmpty())
        return;
    QStringList failures;
    int failed = 0;
    {
        // The inner scope ends the wait cursor before the table is updated and a message box
        // opens.
        WaitCursor wait;
        for (const AdRadarLogRecord &record : records) {
            const int result = DeleteAdRadarLog(record);
            if (result == 0) {
                // Lets updateTable show the shorter list at once, without waiting for the next
                // pass.
                m_thread->removeDeleted(record);
                continue;
            }
            if (++failed <= kReportedEntries) {
                // The three texts go in with one arg call, so a "%1" inside a title is not taken
                // for a placeholder.
                failures.append(QStringLiteral("%1 \u201c%2\u201d:%3")
                                    .arg(record.pcname, record.title, deleteFailure(result)));
            }
        }
    }
    updateTable();
    if (failed == 0)
        return;
    // With 13 failures, ten are named and this line counts the other 3.
    if (failed > kReportedEntries)
        failures.append(QStringLiteral("…(另有 %1 条)").arg(failed - kReportedEntries));
    // The number goes in first and the free text last, so a percent sign in a title is not
    // replaced.
    VnMessageBox::critical(QStringLiteral("错误"),
                           QStringLiteral("%1 条记录未能清除,仍保留在列表中:\n%2")
                               .arg(failed)
                               .arg(failures.join(QLatin1Char('\n'))),
                           this);
}

void ADDesktop::onDeleteAllRecord()
{
    if (m_menuRecords.isEmpty())
        return;
    // The server's whole log goes, not only the rows on screen.
    if (VnMessageBox::question(QStringLiteral("清除全部记录"),
                               QStringLiteral("将清除安全中心的全部广告记录(不只是选中的记录),清除后无法恢复。\n"
                                              "确定清除吗?"),
                               this)
        != 1)
        return;
    // Declared outside the scope so that the result outlives the wait cursor.
    int result = 0;
    {
        WaitCursor wait;
        result = DeleteAllAdRadarLogs();
    }
    if (result == 0) {
        m_thread->clear();
        updateTable();
        return;
    }
    VnMessageBox::critical(QStringLiteral("错误"),
                           QStringLiteral("清除全部记录失败:%1,记录未清除。").arg(deleteFailure(result)), this);
}
