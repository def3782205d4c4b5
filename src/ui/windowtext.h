// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>

// The texts of the window's pages and of what works behind them, translated
// in the window's own context, "TForm1", as they always were.
class TWindowText
{
    Q_DECLARE_TR_FUNCTIONS(TForm1)
};
