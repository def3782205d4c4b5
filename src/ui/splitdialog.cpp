// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/splitdialog.h"

#include "stream/chapters.h"
#include "stream/frametime.h"
#include "stream/position.h"
#include "ui/application.h"
#include "ui/formhelpers.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

QString Seconds(double seconds)
{
    return QString::number(seconds, 'f', 3);
}

} // namespace

TSplitDialog::TSplitDialog(QWidget *parent, std::shared_ptr<const quarnel::FrameIndex> index, const QString &sourceName)
    : QDialog(parent)
    , m_index(std::move(index))
{
    setObjectName(QStringLiteral("splitdialog"));
    setWindowTitle(tr("Split"));
    auto *grid = new QGridLayout;
    const auto field = [this](const char *name, const QString &placeholder) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        connect(edit, &QLineEdit::textChanged, this, &TSplitDialog::Plan);
        return edit;
    };
    const auto choice = [this](const char *name, const QString &text) {
        auto *button = new QRadioButton(text, this);
        button->setObjectName(QLatin1String(name));
        connect(button, &QRadioButton::toggled, this, &TSplitDialog::Plan);
        return button;
    };
    m_byTimes = choice("splitbytimes", tr("At:"));
    m_times = field("splittimes", tr("times, such as 10:00, 21:30.5 or 45 (seconds); #N for frame N"));
    m_byInterval = choice("splitbyinterval", tr("Every:"));
    m_interval = field("splitinterval", tr("a time, such as 5:00 or 300 (seconds); #N for N frames"));
    m_byChapters = choice("splitbychapters", tr("Chapters:"));
    m_chapters = field("splitchapters", tr("an OGM chapter file, Matroska XML chapters or a CUE sheet"));
    auto *chooseChapters = new QPushButton(QStringLiteral("..."), this);
    chooseChapters->setObjectName(QStringLiteral("splitchooseChapters"));
    chooseChapters->setFixedWidth(25);
    connect(chooseChapters, &QPushButton::clicked, this, &TSplitDialog::ChooseChapters);
    m_byTimes->setChecked(true);

    const QFileInfo source(sourceName);
    m_pattern = field("splitpattern", QString());
    m_pattern->setText(source.absolutePath() + u'/' + source.completeBaseName() + QStringLiteral("-part-%02d.")
                       + (source.suffix().isEmpty() ? QStringLiteral("dts") : source.suffix()));
    m_pattern->setToolTip(tr("The parts' names: %02d stands for the part's number, 01, 02, ..."));

    grid->addWidget(m_byTimes, 0, 0);
    grid->addWidget(m_times, 0, 1, 1, 2);
    grid->addWidget(m_byInterval, 1, 0);
    grid->addWidget(m_interval, 1, 1, 1, 2);
    grid->addWidget(m_byChapters, 2, 0);
    grid->addWidget(m_chapters, 2, 1);
    grid->addWidget(chooseChapters, 2, 2);
    grid->addWidget(new QLabel(tr("Names:"), this), 3, 0);
    grid->addWidget(m_pattern, 3, 1, 1, 2);

    m_plan = new QTreeWidget(this);
    m_plan->setObjectName(QStringLiteral("splitplan"));
    m_plan->setRootIsDecorated(false);
    m_plan->setHeaderLabels({tr("Part"), tr("Frames"), tr("Starts at (s)"), tr("Asked (s)"), tr("Moved by (ms)")});
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("splitproblem"));
    m_problem->setWordWrap(true);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("Split"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_plan, 1);
    layout->addWidget(m_problem);
    layout->addWidget(m_buttons);
    resize(640, 400);
    Plan();
}

void TSplitDialog::ChooseChapters()
{
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Chapter file"), QFileInfo(m_pattern->text()).absolutePath(),
                                     tr("Chapter files (*.txt *.xml *.cue);;All files (*)"));
    if (fileName.isEmpty())
        return;
    m_chapters->setText(fileName);
    m_byChapters->setChecked(true);
}

std::vector<quarnel::StreamPosition> TSplitDialog::Boundaries(QString &problem) const
{
    std::vector<quarnel::StreamPosition> boundaries;
    if (m_byTimes->isChecked()) {
        for (const QString &text : m_times->text().split(u',', Qt::SkipEmptyParts)) {
            const auto position = quarnel::ParseTimeOrFrame(text.trimmed().toStdString());
            if (!position) {
                problem = tr("'%1' is not a time [[H:]M:]S[.fff] nor a frame #N.").arg(text.trimmed());
                return {};
            }
            boundaries.push_back(*position);
        }
    } else if (m_byInterval->isChecked()) {
        if (m_interval->text().trimmed().isEmpty())
            return {};
        const auto every = quarnel::ParseTimeOrFrame(m_interval->text().trimmed().toStdString());
        if (!every || (every->isTime ? !(every->seconds > 0) : every->frame <= 0)) {
            problem = tr("'%1' is not a positive frame count or time.").arg(m_interval->text().trimmed());
            return {};
        }
        boundaries = quarnel::EveryBoundary(*m_index, *every);
    } else {
        if (m_chapters->text().isEmpty())
            return {};
        try {
            for (const double seconds : quarnel::ReadChapters(formhelpers::ToPath(m_chapters->text())))
                boundaries.push_back({true, 0, seconds});
        } catch (const quarnel::IoError &error) {
            problem = TApplication::ErrorText(error);
            return {};
        }
    }
    return boundaries;
}

void TSplitDialog::Plan()
{
    // Not while the controls are still being made.
    if (!m_buttons)
        return;
    m_parts.clear();
    QString problem;
    const std::vector<quarnel::StreamPosition> boundaries = Boundaries(problem);
    const auto pattern = quarnel::PartPattern::Parse(QFile::encodeName(m_pattern->text()).toStdString());
    if (problem.isEmpty() && !pattern)
        problem = tr("The names need exactly one number such as %02d (%% for a percent sign).");
    if (problem.isEmpty() && !boundaries.empty()) {
        m_parts = quarnel::PlanSplit(*m_index, boundaries, *pattern);
        if (m_parts.size() < 2) {
            m_parts.clear();
            problem = tr("No boundary falls inside the stream.");
        }
    }
    m_problem->setText(problem);
    ShowPlan();
}

void TSplitDialog::ShowPlan()
{
    m_plan->clear();
    for (const quarnel::SplitPart &part : m_parts) {
        auto *item = new QTreeWidgetItem(m_plan);
        item->setText(0, QFileInfo(QFile::decodeName(QByteArray::fromStdString(part.path.string()))).fileName());
        item->setText(1, QStringLiteral("%1–%2").arg(part.from).arg(part.from + part.count));
        item->setText(2, Seconds(part.startSeconds));
        item->setText(3, Seconds(part.askedSeconds));
        // In milliseconds, as every remaining offset: a video frame's
        // boundary may lie before its picture.
        item->setText(
            4, QString::fromStdString(quarnel::SignedMilliseconds((part.startSeconds - part.askedSeconds) * 1000)));
        for (int column = 1; column < 5; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_plan->header()->resizeSections(QHeaderView::ResizeToContents);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_parts.empty());
}
