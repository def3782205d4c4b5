// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemModel>
#include <QTableView>
#include <QVariant>

// What the join list's view shows in a cell or a column title, from its model.
inline QVariant CellData(const QTableView *list, int row, int column, int role = Qt::DisplayRole)
{
    return list->model()->index(row, column).data(role);
}

inline QString Cell(const QTableView *list, int row, int column, int role = Qt::DisplayRole)
{
    return CellData(list, row, column, role).toString();
}

inline QVariant TitleData(const QTableView *list, int column, int role = Qt::DisplayRole)
{
    return list->model()->headerData(column, Qt::Horizontal, role);
}

inline QString Title(const QTableView *list, int column)
{
    return TitleData(list, column).toString();
}
