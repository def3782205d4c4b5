// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trackchooser.h"

#include "ui/trackopening.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TTrackChooser::TTrackChooser(const QString &fileName, const std::vector<quarnel::AudioTrack> &tracks, bool hasVideo,
                             QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("trackChooser"));
    setWindowTitle(tr("Choose a DTS track"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(tr("%1 holds %2 DTS tracks. Which one do you want to open?")
                                .arg(QFileInfo(fileName).fileName())
                                .arg(tracks.size()),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);

    m_tracks = new QTreeWidget(this);
    m_tracks->setObjectName(QStringLiteral("trackList"));
    m_tracks->setRootIsDecorated(false);
    m_tracks->setAllColumnsShowFocus(true);
    m_tracks->setHeaderLabels({tr("Track"), tr("Language"), tr("Title"), tr("Channels"), tr("Duration")});
    for (const quarnel::AudioTrack &track : tracks) {
        auto *item = new QTreeWidgetItem(m_tracks,
                                         {QString::number(track.number), TTrackTexts::Language(track),
                                          QString::fromStdString(track.title), TTrackTexts::Format(track),
                                          TTrackTexts::Duration(track)});
        item->setData(0, Qt::UserRole, track.number);
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        const QString delay = TTrackTexts::Delay(track, hasVideo);
        for (int column = 0; column < m_tracks->columnCount(); ++column)
            item->setToolTip(column, delay);
    }
    for (int column = 0; column < m_tracks->columnCount(); ++column)
        m_tracks->resizeColumnToContents(column);
    m_tracks->setCurrentItem(m_tracks->topLevelItem(0));
    layout->addWidget(m_tracks);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tracks, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Every column shown without scrolling, the rows with a little room.
    int width = 0;
    for (int column = 0; column < m_tracks->columnCount(); ++column)
        width += m_tracks->columnWidth(column);
    m_tracks->setMinimumWidth(width + 2 * m_tracks->frameWidth() + 8);
    const int rows = std::min<int>(static_cast<int>(tracks.size()), 8);
    m_tracks->setMinimumHeight(m_tracks->header()->sizeHint().height() + rows * m_tracks->sizeHintForRow(0)
                               + 2 * m_tracks->frameWidth() + 4);
}

int TTrackChooser::Chosen() const
{
    const QTreeWidgetItem *item = m_tracks->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : m_tracks->topLevelItem(0)->data(0, Qt::UserRole).toInt();
}

std::optional<int> TTrackChooser::Choose(QWidget *parent, const QString &fileName,
                                         const std::vector<quarnel::AudioTrack> &tracks, bool hasVideo)
{
    TTrackChooser chooser(fileName, tracks, hasVideo, parent);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    return chooser.Chosen();
}
