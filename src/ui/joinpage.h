// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/messages.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;
class TJoinListModel;
class TPageHost;
class TSaveOptions;
class TSpinEdit;
struct TJoinProbe;

// The join page: the list of streams to join, in order and each repeated
// as often as set, and the commands that change it and save the join.
class TJoinPage : public QWidget
{
    Q_OBJECT

public:
    TJoinPage(TPageHost *host, const QFont &font);

    TJoinListModel *Model() const { return m_model; }
    // Probes the files in turn, appending a row for each stream; the files
    // left out are named, with why.
    void AddFiles(const QStringList &fileNames);
    // Sizes the list's columns to their texts and the list's width beyond its
    // default.
    void FitColumns(int growth);
    // While a job runs the list's commands are off.
    void SetBusy(bool busy);

public slots:
    void c_AddClick();
    void c_ClearClick();
    void c_DeleteClick();
    void MoveUpButClick();
    void MoveDownButClick();
    void EnterRepeatButClick();
    void c_SaveClick();
    void checkitbutClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int SelectedRow() const;
    void SelectRow(int row);
    void ShowSelected();
    void ShowTotals();
    void Move(int delta);
    // Measures the rows' files again (every frame, when full) and shows what
    // they hold now; rows no longer streams are removed.
    void RemeasureRows(const QList<int> &rows, bool full = false);
    // Asks which DTS track of each container of several to list, then lists
    // what the probes found, in their order.
    void ChooseTracks(std::vector<TJoinProbe> probes);
    void AppendProbes(const std::vector<TJoinProbe> &probes);
    // The rows that list file.
    QList<int> RowsOf(const std::filesystem::path &file) const;
    // What a seamless join did at its seams, where it did anything.
    void ShowSeams(const std::vector<quarnel::Message> &seams);
    // Whether the listed streams may be joined: refuses packings that differ,
    // asks about sample rates or channels that differ.
    bool MayJoin();

    TPageHost *m_host;
    TJoinListModel *m_model = nullptr;
    QTableView *m_joinList = nullptr;
    QLabel *m_fullName = nullptr;
    QLabel *m_totals = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_moveUp = nullptr;
    QPushButton *m_moveDown = nullptr;
    QGroupBox *m_repeatBox = nullptr;
    TSpinEdit *m_repeats = nullptr;
    QPushButton *m_save = nullptr;
    TSaveOptions *m_saveOptions = nullptr;
    QCheckBox *m_seamless = nullptr;
    int m_pathColumnWidth = 0;           // at the default size
    std::array<int, 7> m_columnWidths{}; // at the least
    int m_growth = 0;                    // the list's width beyond its default
    bool m_busy = false;
    QString m_targetName; // the one chosen last on this page
};
