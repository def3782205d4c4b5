#include "ui/main.h"

#include "stream/file.h"
#include "stream/framescan.h"
#include "ui/formhelpers.h"
#include "ui/spinedit.h"
#include "writing/concatenate.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <vector>

using namespace formhelpers;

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
    if (opd2->exec() != QDialog::Accepted)
        return;
    // Rows added before a file fails to be read stay, and the buttons suit them.
    const ScopeExit refresh([this] { checkitbutClick(); });
    for (const QString &fileName : opd2->selectedFiles()) {
        quarnel::StreamInfo info;
        if (quarnel::ReadDtsInfo(ToPath(fileName), info) != quarnel::DtsInfoOk)
            continue;
        ++FileCount;
        AppendRow(quarnel::MakeJoinEntry(FileCount, ToPath(fileName), info));
    }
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
    if (const int row = SelectedRow(); row >= 0) {
        // Without a current row the list selects none in its place.
        lv1->selectionModel()->clear();
        lv1->removeRow(row);
        --FileCount;
    }
    checkitbutClick();
    for (int row = 0; row < lv1->rowCount(); ++row)
        lv1->item(row, kNumberColumn)->setText(QString::number(row + 1));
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
    const QString target = ChooseTarget();
    if (target.isEmpty())
        return;
    if (quarnel::FileExists(ToPath(target)) && !ConfirmOverwrite())
        return;

    std::vector<quarnel::JoinEntry> entries;
    for (int row = 0; row < lv1->rowCount(); ++row)
        entries.push_back(RowEntry(row));
    Save(c_Save, [&](const quarnel::ProgressCallback &progress) {
        quarnel::ConcatenateEntries(ToPath(target), entries, progress);
    });
}
