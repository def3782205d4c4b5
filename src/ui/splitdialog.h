// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "writing/split.h"

#include <QDialog>

#include <memory>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

// Asks where to split a measured stream: at times or frames, every so long,
// or at the chapters of a chapter file; and what to name the parts. The
// parts as they would be written, each boundary moved to the first frame
// that starts at or after it, show as the choices change; the dialog is
// accepted only with a plan of two parts or more.
class TSplitDialog : public QDialog
{
    Q_OBJECT

public:
    TSplitDialog(QWidget *parent, std::shared_ptr<const quarnel::FrameIndex> index, const QString &sourceName);

    const std::vector<quarnel::SplitPart> &Parts() const { return m_parts; }

private slots:
    void Plan();
    void ChooseChapters();

private:
    // The boundaries the choices give, or a text that says why there are none.
    std::vector<quarnel::StreamPosition> Boundaries(QString &problem) const;
    void ShowPlan();

    std::shared_ptr<const quarnel::FrameIndex> m_index;
    std::vector<quarnel::SplitPart> m_parts;

    QRadioButton *m_byTimes = nullptr;
    QRadioButton *m_byInterval = nullptr;
    QRadioButton *m_byChapters = nullptr;
    QLineEdit *m_times = nullptr;
    QLineEdit *m_interval = nullptr;
    QLineEdit *m_chapters = nullptr;
    QLineEdit *m_pattern = nullptr;
    QTreeWidget *m_plan = nullptr;
    QLabel *m_problem = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
