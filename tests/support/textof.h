#pragma once

#include "ui/spinedit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QString>

// The text a control shows, whatever its kind; none for other kinds.
inline QString TextOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->title();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *bar = qobject_cast<QStatusBar *>(widget))
        return bar->currentMessage();
    if (auto *spin = qobject_cast<TSpinEdit *>(widget))
        return QString::number(spin->Value());
    return {};
}
