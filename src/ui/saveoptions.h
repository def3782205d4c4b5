// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/savechoices.h"

#include <QWidget>

class QCheckBox;
class QComboBox;

// How a page writes the frames it saves: their cores only, and on the trim
// page also the packing or a DTS-CD WAV file. The choices stay as set from
// save to save. On the trim page they stand in a group box of their own.
class TSaveOptions : public QWidget
{
    Q_OBJECT

public:
    // With targetChoices, the packings and "DTS-CD WAV" as well as "Core only".
    // The controls are named after the group: name_coreonly, name_target.
    TSaveOptions(QWidget *parent, const char *name, bool targetChoices);

    // What is written, as the choices stand.
    TSaveChoices Choices() const;
    // Shows choices, without announcing them.
    void SetChoices(const TSaveChoices &choices);

signals:
    void Changed();

private:
    QCheckBox *m_coreOnly = nullptr;
    QComboBox *m_target = nullptr;
};
