// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/saveoptions.h"

#include "ui/streamtexts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include <algorithm>

TSaveOptions::TSaveOptions(QWidget *parent, const char *name, bool targetChoices) : QWidget(parent)
{
    const QString prefix = QLatin1String(name);
    setObjectName(prefix);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *box = this;
    if (targetChoices) {
        box = new QGroupBox(tr("Save as..."), this);
        outer->addWidget(box);
    }
    auto *layout = targetChoices ? new QVBoxLayout(box) : outer;
    layout->setContentsMargins(targetChoices ? 3 : 0, targetChoices ? 2 : 0, targetChoices ? 3 : 0, 0);
    layout->setSpacing(4);
    if (targetChoices) {
        m_target = new QComboBox(box);
        m_target->setObjectName(prefix + QStringLiteral("_target"));
        m_target->addItem(tr("as source"), int(TSaveChoices::Target::AsSource));
        m_target->addItem(TStreamTexts::PackingText(quarnel::Packing::Be16), int(TSaveChoices::Target::Be16));
        m_target->addItem(TStreamTexts::PackingText(quarnel::Packing::Le16), int(TSaveChoices::Target::Le16));
        m_target->addItem(TStreamTexts::PackingText(quarnel::Packing::Be14), int(TSaveChoices::Target::Be14));
        m_target->addItem(TStreamTexts::PackingText(quarnel::Packing::Le14), int(TSaveChoices::Target::Le14));
        m_target->addItem(tr("DTS-CD WAV"), int(TSaveChoices::Target::DtsCdWav));
        m_target->addItem(tr("Matroska audio"), int(TSaveChoices::Target::Matroska));
        m_target->setToolTip(tr("How the frames are packed in the target, or a DTS CD's WAV file: 14-bit "
                                "little-endian frames in slots of 4 bytes a sample, at 44100 Hz; or an "
                                "audio-only Matroska file (.mka) of the frames"));
        // The list is as wide as its longest text, whatever the box's width.
        m_target->view()->setMinimumWidth(m_target->view()->sizeHintForColumn(0) + 8);
        layout->addWidget(m_target);
        connect(m_target, &QComboBox::currentIndexChanged, this, &TSaveOptions::Changed);
    }
    m_coreOnly = new QCheckBox(tr("Core only"), box);
    m_coreOnly->setObjectName(prefix + QStringLiteral("_coreonly"));
    m_coreOnly->setToolTip(tr("Leave out every frame's DTS-HD extension: the core alone plays on every DTS player"));
    layout->addWidget(m_coreOnly);
    connect(m_coreOnly, &QCheckBox::toggled, this, &TSaveOptions::Changed);
}

TSaveChoices TSaveOptions::Choices() const
{
    using Target = TSaveChoices::Target;
    return {m_target ? Target(m_target->currentData().toInt()) : Target::AsSource, m_coreOnly->isChecked()};
}

void TSaveOptions::SetChoices(const TSaveChoices &choices)
{
    const QSignalBlocker quiet(this);
    if (m_target)
        m_target->setCurrentIndex(std::max(m_target->findData(int(choices.target)), 0));
    m_coreOnly->setChecked(choices.coreOnly);
}
