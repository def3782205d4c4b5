#include "ui/main.h"

#include "stream/file.h"
#include "stream/frameindex.h"
#include "ui/application.h"
#include "ui/formhelpers.h"
#include "ui/spinedit.h"
#include "ui/streamtexts.h"
#include "writing/concatenate.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

using namespace formhelpers;

namespace {

using IndexPointer = std::shared_ptr<const quarnel::FrameIndex>;

// The row's stream as it was measured, kept with the row's number.
constexpr int kIndexRole = Qt::UserRole;

// What probing one file for the list found: a stream and its frames, or
// none; error says why a file could not be read.
struct Probe
{
    QString fileName;
    bool isStream = false;
    IndexPointer index;
    QString error;
};

// Probes the files in turn as a job, each whatever became of the ones
// before, and hands the results to use when all are probed.
template <class Use>
void ProbeFiles(TForm1 *form, const QStringList &fileNames, Use use)
{
    const auto probes = std::make_shared<std::vector<Probe>>();
    form->RunJob(QString(), nullptr,
                 [fileNames, probes](const quarnel::ProgressCallback &progress) {
                     // Each file takes an equal share of the bar, whatever its size.
                     constexpr std::int64_t kShare = 1000;
                     const std::int64_t total = kShare * fileNames.size();
                     for (int i = 0; i < fileNames.size(); ++i) {
                         progress(kShare * i, total);
                         Probe probe;
                         probe.fileName = fileNames[i];
                         quarnel::MeasureOptions options;
                         options.legacy = quarnel::LegacyProbe::ReadDtsInfo;
                         options.progress = [&progress, i, total](std::int64_t read, std::int64_t size) {
                             progress(kShare * i + (size > 0 ? kShare * read / size : 0), total);
                         };
                         try {
                             probe.index = std::make_shared<const quarnel::FrameIndex>(
                                 quarnel::FrameIndex::Measure(ToPath(probe.fileName), options));
                             probe.isStream = probe.index->probeResult() == quarnel::DtsInfoOk;
                         } catch (const std::exception &error) {
                             probe.error = TApplication::ErrorText(error);
                         }
                         probes->push_back(std::move(probe));
                     }
                     progress(total, total);
                 },
                 [probes, use] { use(*probes); });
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

void TForm1::AppendRow(const quarnel::JoinEntry &entry)
{
    const int row = lv1->rowCount();
    lv1->insertRow(row);
    for (int column = 0; column < int(kJoinColumns.size()); ++column) {
        auto *item = column == kNumberColumn ? new NumberItem : new QTableWidgetItem;
        item->setText(FromNative(entry.*kJoinColumns[column]));
        if (column == kRepeatColumn)
            item->setTextAlignment(Qt::AlignCenter);
        lv1->setItem(row, column, item);
    }
}

void TForm1::SetRowStream(int row, std::shared_ptr<const quarnel::FrameIndex> index)
{
    // What the headers say about the stream; a stream measured by its sync
    // words alone has nothing to add to its row.
    const QString summary = index->fromHeaders() ? TStreamTexts::Summary(*index) : QString();
    for (int column = 0; column < lv1->columnCount(); ++column)
        lv1->item(row, column)->setToolTip(summary);
    lv1->item(row, kNumberColumn)->setData(kIndexRole, QVariant::fromValue(std::move(index)));
}

std::shared_ptr<const quarnel::FrameIndex> TForm1::RowStream(int row) const
{
    return lv1->item(row, kNumberColumn)->data(kIndexRole).value<IndexPointer>();
}

quarnel::JoinEntry TForm1::RowEntry(int row) const
{
    quarnel::JoinEntry entry;
    for (int column = 0; column < int(kJoinColumns.size()); ++column)
        entry.*kJoinColumns[column] = ToNative(lv1->item(row, column)->text());
    return entry;
}

int TForm1::SelectedRow() const
{
    const QModelIndexList rows = lv1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TForm1::ExchangeNumbers(int row, int otherRow)
{
    QTableWidgetItem *number = lv1->item(row, kNumberColumn);
    QTableWidgetItem *otherNumber = lv1->item(otherRow, kNumberColumn);
    const QString text = number->text();
    number->setText(otherNumber->text());
    otherNumber->setText(text);
    // The rows follow their numbers; the selection stays with its row.
    lv1->sortItems(kNumberColumn, Qt::AscendingOrder);
}

void TForm1::c_AddClick()
{
    if (!ExecFileDialog(opd2))
        return;
    AddFiles(opd2->selectedFiles());
}

void TForm1::AddFiles(const QStringList &fileNames)
{
    ProbeFiles(this, fileNames, [this](const std::vector<Probe> &probes) {
        for (const Probe &probe : probes) {
            if (probe.isStream) {
                ++FileCount;
                AppendRow(quarnel::MakeJoinEntry(FileCount, ToPath(probe.fileName), *probe.index));
                SetRowStream(lv1->rowCount() - 1, probe.index);
            }
        }
        checkitbutClick();
        ReportFailures(probes);
    });
}

void TForm1::c_ClearClick()
{
    lv1->setRowCount(0);
    FileCount = 0;
    checkitbutClick();
}

void TForm1::c_DeleteClick()
{
    // The buttons may still offer to delete after the selection was
    // cleared from the keyboard.
    if (const int row = SelectedRow(); row >= 0)
        RemoveRow(row);
    checkitbutClick();
}

void TForm1::RemoveRow(int row)
{
    // Without a current row the list selects none in its place.
    lv1->selectionModel()->clear();
    lv1->removeRow(row);
    --FileCount;
    for (int other = 0; other < lv1->rowCount(); ++other)
        lv1->item(other, kNumberColumn)->setText(QString::number(other + 1));
}

// The move buttons may still be enabled after the selection moved to the
// list's end from the keyboard; there is nothing to move past it.
void TForm1::MoveUpButClick()
{
    if (const int row = SelectedRow(); row >= 1)
        ExchangeNumbers(row, row - 1);
    checkitbutClick();
}

void TForm1::MoveDownButClick()
{
    if (const int row = SelectedRow(); row >= 0 && row + 1 < lv1->rowCount())
        ExchangeNumbers(row, row + 1);
    checkitbutClick();
}

void TForm1::lv1Click()
{
    checkitbutClick();
}

void TForm1::lv1SelectItem(QTableWidgetItem *Item, bool Selected)
{
    Q_UNUSED(Selected);
    if (!Item)
        return;
    const int row = Item->row();
    fullnamelabel->setText(lv1->item(row, kPathColumn)->text());
    repeatfield->SetValue(lv1->item(row, kRepeatColumn)->text().toInt());
}

void TForm1::EnterRepeatButClick()
{
    if (const int row = SelectedRow(); row >= 0)
        lv1->item(row, kRepeatColumn)->setText(QString::number(repeatfield->Value()));
}

void TForm1::checkitbutClick()
{
    const bool hasRows = FileCount >= 1;
    c_Delete->setEnabled(hasRows);
    c_Clear->setEnabled(hasRows);
    c_Save->setEnabled(hasRows);
    RepeatBox->setVisible(hasRows);

    const int row = SelectedRow();
    if (hasRows) {
        if (row < 0) {
            fullnamelabel->clear();
            c_Delete->setEnabled(false);
            RepeatBox->hide();
        } else {
            c_Delete->setEnabled(true);
            RepeatBox->show();
        }
    }

    MoveUpBut->setEnabled(FileCount > 1 && row >= 0 && row != 0);
    MoveDownBut->setEnabled(FileCount > 1 && row >= 0 && row != lv1->rowCount() - 1);
}

void TForm1::c_SaveClick()
{
    const QString wait = tr("Please wait...");

    if (!MayJoin())
        return;
    const QString target = ChooseTarget();
    if (target.isEmpty())
        return;
    if (quarnel::FileExists(ToPath(target)) && !ConfirmOverwrite())
        return;

    std::vector<quarnel::JoinEntry> entries;
    std::vector<IndexPointer> streams; // as each row's file was measured
    QList<int> written; // rows whose file the save replaces
    for (int row = 0; row < lv1->rowCount(); ++row) {
        entries.push_back(RowEntry(row));
        streams.push_back(RowStream(row));
        std::error_code ignored;
        if (std::filesystem::equivalent(entries.back().Path, ToPath(target), ignored))
            written.append(row);
    }
    RunJob(wait, c_Save,
           [target = ToPath(target), entries = std::move(entries),
            streams = std::move(streams)](const quarnel::ProgressCallback &progress) {
               std::vector<const quarnel::FrameIndex *> indexes;
               for (const IndexPointer &stream : streams)
                   indexes.push_back(stream.get());
               quarnel::ConcatenateEntries(target, entries, indexes, progress);
           },
           [this, written] {
               if (!written.isEmpty())
                   RemeasureRows(written);
           });
}

void TForm1::RemeasureRows(const QList<int> &rows)
{
    QStringList fileNames;
    for (int row : rows)
        fileNames.append(lv1->item(row, kPathColumn)->text());
    ProbeFiles(this, fileNames, [this, rows](const std::vector<Probe> &probes) {
        // From the last row up, so that a removed row moves none still to do.
        for (auto i = probes.size(); i-- > 0;) {
            const int row = rows[int(i)];
            if (!probes[i].isStream) {
                RemoveRow(row);
                continue;
            }
            quarnel::JoinEntry entry = quarnel::MakeJoinEntry(0, ToPath(probes[i].fileName), *probes[i].index);
            entry.Number = RowEntry(row).Number;
            entry.RepeatCount = RowEntry(row).RepeatCount;
            for (int column = 0; column < int(kJoinColumns.size()); ++column)
                lv1->item(row, column)->setText(FromNative(entry.*kJoinColumns[column]));
            SetRowStream(row, probes[i].index);
        }
        checkitbutClick();
        ReportFailures(probes);
    });
}

bool TForm1::MayJoin()
{
    // Every pair, as what one stream doesn't know counts as the same: the
    // first row can't stand for the others. A refusal outweighs a question.
    std::optional<std::pair<std::pair<int, int>, quarnel::JoinDifference>> question;
    const auto names = [this](int row, int otherRow) {
        return lv1->item(row, kPathColumn)->text() + u'\n' + lv1->item(otherRow, kPathColumn)->text();
    };
    for (int row = 0; row < lv1->rowCount(); ++row) {
        const IndexPointer index = RowStream(row);
        for (int otherRow = row + 1; index && otherRow < lv1->rowCount(); ++otherRow) {
            const IndexPointer other = RowStream(otherRow);
            if (!other)
                continue;
            quarnel::JoinDifference difference = quarnel::CompareForJoin(*index, *other);
            if (difference.refused()) {
                TApplication::ShowError(tr("These streams can't be joined: %1. Nothing could read the joined stream.")
                                            .arg(TStreamTexts::Difference(difference)),
                                        names(row, otherRow));
                return false;
            }
            if (difference.needsConsent() && !question)
                question.emplace(std::pair{row, otherRow}, std::move(difference));
        }
    }
    if (!question)
        return true;
    const auto &[rows, difference] = *question;
    QMessageBox box(QMessageBox::Warning, tr("Warning"),
                    tr("These streams differ: %1. The joined stream may not play well. Join them anyway?")
                        .arg(TStreamTexts::Difference(difference)),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setInformativeText(names(rows.first, rows.second));
    return box.exec() == QMessageBox::Ok;
}
