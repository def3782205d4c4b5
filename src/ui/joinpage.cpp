// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/joinpage.h"

#include "media/trackstream.h"
#include "stream/file.h"
#include "stream/frameindex.h"
#include "stream/frametime.h"
#include "stream/handybits.h"
#include "stream/streamsource.h"
#include "ui/application.h"
#include "ui/formhelpers.h"
#include "ui/joinlistmodel.h"
#include "ui/pagehost.h"
#include "ui/saveoptions.h"
#include "ui/spinedit.h"
#include "ui/streamtexts.h"
#include "ui/trackchooser.h"
#include "ui/trackopening.h"
#include "ui/windowtext.h"
#include "writing/joinrules.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

using namespace formhelpers;

// What probing one file for the list found: a stream and its frames, or a
// container's DTS tracks to choose one of, or none and why; error says why
// a file could not be read.
struct TJoinProbe
{
    QString fileName;
    std::shared_ptr<const quarnel::StreamSource> source;
    std::vector<quarnel::AudioTrack> tracks;
    bool hasVideo = false;
    QString notStream; // why the file holds no stream
    QString error;
    bool isStream() const { return source != nullptr; }
};

namespace {

using IndexPointer = std::shared_ptr<const quarnel::FrameIndex>;

// The widest text of the list's time column.
const QString kWidestTime = QStringLiteral("000:00:02:005 (00)");

// A file to probe for the list: a container's track by number, where one
// was chosen.
struct ProbeRequest
{
    QString fileName;
    std::optional<int> track;
};

using Probe = TJoinProbe;

// Probes the files in turn, each whatever became of the ones before.
std::vector<Probe> ProbeFiles(const std::vector<ProbeRequest> &requests, bool full,
                              const quarnel::ProgressCallback &progress)
{
    std::vector<Probe> probes;
    // Each file takes an equal share of the bar, whatever its size.
    constexpr std::int64_t kShare = 1000;
    const auto count = static_cast<std::int64_t>(requests.size());
    const std::int64_t total = kShare * count;
    for (std::int64_t i = 0; i < count; ++i) {
        progress(kShare * i, total);
        const ProbeRequest &request = requests[static_cast<std::size_t>(i)];
        Probe probe;
        probe.fileName = request.fileName;
        quarnel::MeasureOptions options;
        options.legacy = quarnel::LegacyProbe::ReadDtsInfo;
        options.full = full;
        options.progress = [&progress, i, total](std::int64_t read, std::int64_t size) {
            progress(kShare * i + (size > 0 ? kShare * read / size : 0), total);
        };
        try {
            TOpenedFile opened = OpenStreamOrTrack(ToPath(probe.fileName), request.track, options);
            probe.source = std::move(opened.source);
            probe.tracks = std::move(opened.tracks);
            probe.hasVideo = opened.hasVideo;
        } catch (const quarnel::IoError &error) {
            if (error.isNotAStream())
                probe.notStream = TStreamTexts::Text(error.message());
            else
                probe.error = TApplication::ErrorText(error);
        }
        probes.push_back(std::move(probe));
    }
    progress(total, total);
    return probes;
}

// Probes the files as a job of the window's, and hands the results to use
// when all are probed.
void RunProbes(TPageHost *host, std::vector<ProbeRequest> requests, std::function<void(const std::vector<Probe> &)> use,
               bool full = false)
{
    const auto probe = [requests = std::move(requests), full](const quarnel::ProgressCallback &progress) {
        return ProbeFiles(requests, full, progress);
    };
    host->RunJob(QString(), nullptr, TJob(probe, std::move(use)));
}

// One error box for every file that could not be read: its error, and the
// file on a line of its own beneath.
void ReportFailures(const std::vector<Probe> &probes)
{
    QStringList failures;
    const Probe *failed = nullptr;
    for (const Probe &probe : probes) {
        if (!probe.error.isEmpty()) {
            failed = &probe;
            failures.append(probe.error + u'\n' + probe.fileName);
        }
    }
    if (failures.size() == 1)
        TApplication::ShowError(failed->error, failed->fileName);
    else if (!failures.isEmpty())
        TApplication::ShowError(failures.join(QStringLiteral("\n\n")));
}

} // namespace

TJoinPage::TJoinPage(TPageHost *host, const QFont &font) : m_host(host)
{
    setObjectName(QStringLiteral("TabSheet2"));
    // Sized in the window's font from the start.
    setFont(font);
    m_model = new TJoinListModel(this);
    m_model->setObjectName(QStringLiteral("joinListModel"));
    m_joinList = new QTableView;
    m_joinList->setObjectName(QStringLiteral("lv1"));
    m_joinList->setModel(m_model);
    // Files of one long folder differ at their end.
    m_joinList->setTextElideMode(Qt::ElideMiddle);
    m_joinList->setWordWrap(false);
    // The time column is widened where the font needs more room for its
    // widest text; the text keeps a margin on either side and the grid line.
    const int textMargin = m_joinList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_joinList) + 1;
    const int timeWidth = fontMetrics().horizontalAdvance(kWidestTime) + 2 * textMargin + 1;
    const int widths[] = {40, 300, 90, 60, 60, std::max(120, timeWidth), 40};
    m_pathColumnWidth = widths[TJoinListModel::Path];
    QHeaderView *header = m_joinList->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    // A title longer than its column in the language in use (the English
    // "Frame size") widens the column rather than being cut short.
    for (int column = 0; column < TJoinListModel::ColumnCount; ++column) {
        m_columnWidths[column] = std::max(widths[column], header->sectionSizeHint(column));
        m_joinList->setColumnWidth(column, m_columnWidths[column]);
    }
    const auto fit = [this] { FitColumns(m_growth); };
    connect(m_model, &QAbstractItemModel::dataChanged, this, fit);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, fit);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, fit);
    connect(m_model, &QAbstractItemModel::modelReset, this, fit);
    m_joinList->verticalHeader()->hide();
    // Rows as close as a list's lines, not the table's roomy default.
    m_joinList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_joinList->setShowGrid(true);
    m_joinList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_joinList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_joinList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected row stays marked while the list does not have the focus.
    QPalette palette = m_joinList->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_joinList->setPalette(palette);

    auto *Panel1 = new QFrame;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(32);
    m_fullName = Place(new QLabel(Panel1), "fullnamelabel", QRect(8, 7, 713, 17));
    QPalette silver = m_fullName->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    silver.setColor(QPalette::WindowText, Qt::black);
    m_fullName->setPalette(silver);
    m_fullName->setAutoFillBackground(true);

    auto *GroupBox4 = new QGroupBox(TWindowText::tr("连接："));
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setFixedHeight(73);
    m_clear = MakeButton(GroupBox4, "c_Clear", QRect(8, 16, 75, 49), TWindowText::tr("清除"), false);
    m_add = MakeButton(GroupBox4, "c_Add", QRect(88, 16, 75, 25), TWindowText::tr("添加文件"));
    m_delete = MakeButton(GroupBox4, "c_Delete", QRect(88, 40, 75, 25), TWindowText::tr("删除文件"), false);
    m_moveUp = MakeButton(GroupBox4, "MoveUpBut", QRect(168, 16, 75, 25), TWindowText::tr("往上"), false);
    m_moveDown = MakeButton(GroupBox4, "MoveDownBut", QRect(168, 40, 75, 25), TWindowText::tr("往下"), false);
    m_repeatBox = MakeGroup(GroupBox4, "RepeatBox", QRect(256, 8, 161, 57), TWindowText::tr("重复次数"));
    m_repeatBox->hide();
    m_repeats = MakeSpinEdit(m_repeatBox, "repeatfield", QRect(8, 24, 73, 22), 1,
                             static_cast<int>(quarnel::kMaxRepeatCount), 1);
    auto *EnterRepeatBut = MakeButton(m_repeatBox, "EnterRepeatBut", QRect(88, 24, 65, 22), TWindowText::tr("确定"));
    m_totals =
        MakeLabel(GroupBox4, "totalslabel", QRect(424, 12, 161, 53), QString(), Qt::AlignLeft | Qt::AlignVCenter);
    m_save = MakeButton(GroupBox4, "c_Save", QRect(592, 16, 123, 49), TWindowText::tr("保存"), false);
    // In the box's title row, above the save button it concerns.
    m_saveOptions = Place(new TSaveOptions(GroupBox4, "c_SaveOptions", false), "c_SaveOptions", QRect(596, 0, 119, 15));
    m_seamless = Place(new QCheckBox(TWindowText::tr("Seamless"), GroupBox4), "c_Seamless", QRect(480, 0, 110, 15));
    m_seamless->setToolTip(TWindowText::tr("Write once the frames that repeat, byte for byte, at the end of one file "
                                           "and the start of the next (as the pieces of a seamless disc do), and "
                                           "fill with silent frames a gap that film tracks' times tell"));
    m_add->setShortcut(QKeySequence::Open);
    m_save->setShortcut(QKeySequence::Save);
    m_add->setToolTip(TWindowText::tr("Add files (Ctrl+O)"));
    m_save->setToolTip(TWindowText::tr("Save the join (Ctrl+S)"));
    m_delete->setToolTip(TWindowText::tr("Remove the selected file from the list (Delete)"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_joinList, 1);
    layout->addWidget(Panel1);
    layout->addWidget(GroupBox4);

    auto *checkitbut = MakeButton(this, "checkitbut", QRect(144, 192, 75, 25), QString());
    checkitbut->hide();

    connect(m_add, &QPushButton::clicked, this, &TJoinPage::c_AddClick);
    connect(m_clear, &QPushButton::clicked, this, &TJoinPage::c_ClearClick);
    connect(m_delete, &QPushButton::clicked, this, &TJoinPage::c_DeleteClick);
    connect(m_moveUp, &QPushButton::clicked, this, &TJoinPage::MoveUpButClick);
    connect(m_moveDown, &QPushButton::clicked, this, &TJoinPage::MoveDownButClick);
    connect(EnterRepeatBut, &QPushButton::clicked, this, &TJoinPage::EnterRepeatButClick);
    // Enter in the box applies the count as the button does.
    connect(m_repeats, &QAbstractSpinBox::editingFinished, this, [this] {
        if (m_repeats->hasFocus())
            EnterRepeatButClick();
    });
    connect(m_save, &QPushButton::clicked, this, &TJoinPage::c_SaveClick);
    connect(checkitbut, &QPushButton::clicked, this, &TJoinPage::checkitbutClick);
    // The commands follow a click or a command, not the keyboard alone.
    connect(m_joinList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TJoinPage::ShowSelected);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TJoinPage::ShowTotals);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TJoinPage::ShowTotals);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TJoinPage::ShowTotals);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TJoinPage::ShowTotals);
    m_joinList->viewport()->setAcceptDrops(true);
    m_joinList->viewport()->installEventFilter(this);
    m_joinList->installEventFilter(this);
}

bool TJoinPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_joinList && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (!m_busy && SelectedRow() >= 0)
            c_DeleteClick();
        return true;
    }
    if (watched != m_joinList->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    case QEvent::MouseButtonRelease:
        // The list has changed its selection by the time the button comes up.
        checkitbutClick();
        return QWidget::eventFilter(watched, event);
    default:
        return QWidget::eventFilter(watched, event);
    }
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList fileNames = DroppedFiles(drop);
    if (fileNames.isEmpty()) {
        drop->ignore();
        return true;
    }
    // A copy, never a move: the files stay where they are.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop)
        AddFiles(fileNames);
    return true;
}

void TJoinPage::FitColumns(int growth)
{
    m_growth = growth;
    // A cell wider than its column (a range of frame sizes, "4264 (2424–5192)")
    // widens the column; the full names' column gives up that room.
    const int textMargin = m_joinList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_joinList) + 1;
    const QFontMetricsF metrics(m_joinList->font());
    int taken = 0;
    for (int column = 0; column < TJoinListModel::ColumnCount; ++column) {
        if (column == TJoinListModel::Path)
            continue;
        int width = m_columnWidths[column];
        for (int row = 0; row < m_model->rowCount(); ++row) {
            // Laid out, a text takes its advance to the next whole pixel up.
            const QString text = m_model->index(row, column).data().toString();
            width = std::max(width, int(std::ceil(metrics.horizontalAdvance(text))) + 2 * textMargin + 1);
        }
        m_joinList->setColumnWidth(column, width);
        taken += width - m_columnWidths[column];
    }
    m_joinList->setColumnWidth(TJoinListModel::Path,
                               std::max(m_pathColumnWidth + m_growth - taken, m_pathColumnWidth / 2));
}

void TJoinPage::SetBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy) {
        for (QWidget *control :
             {static_cast<QWidget *>(m_clear), static_cast<QWidget *>(m_add), static_cast<QWidget *>(m_delete),
              static_cast<QWidget *>(m_moveUp), static_cast<QWidget *>(m_moveDown), static_cast<QWidget *>(m_save),
              static_cast<QWidget *>(m_repeatBox)})
            control->setEnabled(false);
        return;
    }
    m_add->setEnabled(true);
    m_repeatBox->setEnabled(true);
    checkitbutClick();
}

void TJoinPage::c_AddClick()
{
    const QStringList fileNames = m_host->ChooseSources();
    if (!fileNames.isEmpty())
        AddFiles(fileNames);
}

void TJoinPage::AddFiles(const QStringList &fileNames)
{
    std::vector<ProbeRequest> requests;
    for (const QString &fileName : fileNames)
        requests.push_back({fileName, std::nullopt});
    RunProbes(m_host, std::move(requests), [this](const std::vector<Probe> &probes) {
        // Once the window has dealt with the probes' end.
        QTimer::singleShot(0, this, [this, probes] { ChooseTracks(probes); });
    });
}

void TJoinPage::ChooseTracks(std::vector<Probe> probes)
{
    // A container of several DTS tracks: the one chosen is probed, in its
    // place in the list; one cancelled is left out.
    std::vector<ProbeRequest> chosen;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (probes[i].tracks.empty())
            continue;
        if (const auto track =
                TTrackChooser::Choose(window(), probes[i].fileName, probes[i].tracks, probes[i].hasVideo)) {
            chosen.push_back({probes[i].fileName, track});
            places.push_back(i);
        }
        probes[i].tracks.clear();
    }
    if (chosen.empty())
        return AppendProbes(probes);
    RunProbes(m_host, std::move(chosen), [this, probes, places](const std::vector<Probe> &tracks) mutable {
        for (std::size_t i = 0; i < places.size(); ++i)
            probes[places[i]] = tracks[i];
        AppendProbes(probes);
    });
}

void TJoinPage::AppendProbes(const std::vector<Probe> &probes)
{
    QStringList leftOut;
    for (const Probe &probe : probes) {
        if (probe.isStream())
            m_model->Append(probe.fileName, probe.source);
        else if (!probe.notStream.isEmpty())
            leftOut.append(TWindowText::tr("%1 (%2)").arg(QFileInfo(probe.fileName).fileName(), probe.notStream));
    }
    checkitbutClick();
    if (!leftOut.isEmpty()) {
        m_host->ShowNotice(
            TWindowText::tr("Left out, as they hold no stream: %1").arg(leftOut.join(TWindowText::tr(", "))));
    }
    ReportFailures(probes);
}

int TJoinPage::SelectedRow() const
{
    const QModelIndexList rows = m_joinList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TJoinPage::ShowSelected()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_fullName->setText(m_model->row(row).path);
    m_repeats->SetValue(m_model->row(row).repeats);
}

void TJoinPage::ShowTotals()
{
    if (m_model->rowCount() == 0) {
        m_totals->clear();
        return;
    }
    const std::int64_t frames = m_model->TotalFrames();
    // The time as the list's rows show it: from samples where every row has them.
    m_totals->setText(TWindowText::tr("Joined: %1 frames\n%2\n%3")
                          .arg(frames)
                          .arg(SizeText(m_model->TotalBytes()))
                          .arg(m_model->TotalTimeCode()));
}

void TJoinPage::c_ClearClick()
{
    m_model->Clear();
    m_fullName->clear();
    checkitbutClick();
}

void TJoinPage::c_DeleteClick()
{
    // The buttons may still offer to delete after the selection was
    // cleared from the keyboard.
    if (const int row = SelectedRow(); row >= 0) {
        // Without a current row the list selects none in its place.
        m_joinList->selectionModel()->clear();
        m_model->Remove(row);
    }
    checkitbutClick();
}

void TJoinPage::Move(int delta)
{
    // The move buttons may still be enabled after the selection moved to the
    // list's end from the keyboard; there is nothing to move past it. The
    // selection follows its row.
    if (const int row = SelectedRow(); row >= 0 && m_model->Move(row, delta))
        m_joinList->selectRow(row + delta);
    checkitbutClick();
}

void TJoinPage::MoveUpButClick()
{
    Move(-1);
}

void TJoinPage::MoveDownButClick()
{
    Move(+1);
}

void TJoinPage::EnterRepeatButClick()
{
    m_repeats->Commit();
    if (const int row = SelectedRow(); row >= 0)
        m_model->SetRepeats(row, m_repeats->Value());
}

void TJoinPage::checkitbutClick()
{
    if (m_busy)
        return;
    const int count = m_model->rowCount();
    const bool hasRows = count >= 1;
    m_delete->setEnabled(hasRows);
    m_clear->setEnabled(hasRows);
    m_save->setEnabled(hasRows);
    m_repeatBox->setVisible(hasRows);

    const int row = SelectedRow();
    if (hasRows) {
        if (row < 0) {
            m_fullName->clear();
            m_delete->setEnabled(false);
            m_repeatBox->hide();
        } else {
            m_delete->setEnabled(true);
            m_repeatBox->show();
        }
    }

    m_moveUp->setEnabled(count > 1 && row >= 0 && row != 0);
    m_moveDown->setEnabled(count > 1 && row >= 0 && row != count - 1);
}

void TJoinPage::c_SaveClick()
{
    // What was said of an earlier save does not stand for this one.
    if (!MayJoin()) {
        m_host->ShowNotice(TWindowText::tr("Not saved."));
        return;
    }
    // The page's own target, not the trim page's.
    const QString target = m_host->ChooseTarget(m_targetName);
    if (target.isEmpty())
        return;
    m_targetName = target;
    const QList<int> written = RowsOf(ToPath(target)); // rows whose file the save replaces
    if (!m_host->MayWriteTarget(target, !written.isEmpty()))
        return;
    // A target that did not exist when asked is never put in place of a file
    // that appeared meanwhile.
    std::error_code ignored;
    const quarnel::Replace replace =
        std::filesystem::exists(ToPath(target), ignored) ? quarnel::Replace::Allowed : quarnel::Replace::Never;
    m_host->RunJob(
        TWindowText::tr("Please wait..."), m_save,
        TJob(
            m_model->Save(ToPath(target), replace, m_saveOptions->Choices().coreOnly, m_seamless->isChecked()),
            [this, written, target](const TJoinListModel::Saved &saved) {
                m_host->ShowSaved(saved.frames, saved.bytes, target);
                RemeasureRows(written);
                ShowSeams(saved.seams);
            },
            // The file a copy found other than measured is read again frame
            // by frame, so that its rows show what it holds and the next
            // save leaves its damage out.
            [this](const std::exception_ptr &error) {
                if (const auto damaged = ErrorAs<quarnel::IoError>(error); damaged && damaged->isStale())
                    RemeasureRows(RowsOf(damaged->path()), true);
            }));
}

void TJoinPage::ShowSeams(const std::vector<quarnel::Message> &seams)
{
    if (seams.empty())
        return;
    QStringList lines;
    for (const quarnel::Message &seam : seams)
        lines << TStreamTexts::Text(seam);
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(),
                    TWindowText::tr("The seams of the join:"), QMessageBox::Ok, this);
    box.setInformativeText(lines.join(u'\n'));
    box.exec();
}

QList<int> TJoinPage::RowsOf(const std::filesystem::path &file) const
{
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        std::error_code ignored;
        if (std::filesystem::equivalent(ToPath(m_model->row(row).path), file, ignored))
            rows.append(row);
    }
    return rows;
}

void TJoinPage::RemeasureRows(const QList<int> &rows, bool full)
{
    if (rows.isEmpty())
        return;
    std::vector<ProbeRequest> requests;
    for (int row : rows) {
        // A container's track: the same one again.
        const auto origin = quarnel::OriginOf(*m_model->row(row).source);
        requests.push_back({m_model->row(row).path, origin ? std::optional(origin->track.number) : std::nullopt});
    }
    RunProbes(
        m_host, std::move(requests),
        [this, rows](const std::vector<Probe> &probes) {
            // From the last row up, so that a removed row moves none still to do.
            for (auto i = probes.size(); i-- > 0;) {
                const int row = rows[int(i)];
                if (!probes[i].isStream()) {
                    m_joinList->selectionModel()->clear();
                    m_model->Remove(row);
                    continue;
                }
                m_model->SetStream(row, probes[i].source);
            }
            checkitbutClick();
            ReportFailures(probes);
        },
        full);
}

bool TJoinPage::MayJoin()
{
    std::vector<const quarnel::FrameIndex *> streams;
    for (const TJoinListModel::Row &row : m_model->rows())
        streams.push_back(row.stream.get());
    const std::vector<quarnel::JoinConflict> conflicts =
        quarnel::FindJoinConflicts(streams, false, m_saveOptions->Choices().coreOnly);
    if (conflicts.empty())
        return true;
    const auto names = [this](const quarnel::JoinConflict &conflict) {
        return m_model->row(int(conflict.first)).path + u'\n' + m_model->row(int(conflict.second)).path;
    };
    // A refusal outweighs a question.
    const auto refusal = std::find_if(conflicts.begin(), conflicts.end(),
                                      [](const quarnel::JoinConflict &c) { return c.difference.refused(); });
    if (refusal != conflicts.end()) {
        TApplication::ShowError(
            TWindowText::tr("These streams can't be joined: %1. Nothing could read the joined stream.")
                .arg(TStreamTexts::Difference(refusal->difference)),
            names(*refusal));
        return false;
    }
    const quarnel::JoinConflict &question = conflicts.front();
    QMessageBox box(QMessageBox::Warning, TWindowText::tr("Warning"),
                    TWindowText::tr("These streams differ: %1. The joined stream may not play well. Join them anyway?")
                        .arg(TStreamTexts::Difference(question.difference)),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setInformativeText(names(question));
    return box.exec() == QMessageBox::Ok;
}
