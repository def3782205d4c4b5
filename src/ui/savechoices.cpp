// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/savechoices.h"

#include <QFileInfo>

QString TSaveChoices::Suffix() const
{
    if (target == Target::Matroska)
        return QStringLiteral(".mka");
    return target == Target::DtsCdWav ? QStringLiteral(".wav") : QStringLiteral(".dts");
}

quarnel::FrameFormat TSaveChoices::Format(const quarnel::FrameIndex &index, const std::filesystem::path &path) const
{
    using quarnel::Packing;
    quarnel::FrameFormat format;
    switch (target) {
    case Target::AsSource:
    case Target::Matroska: // the sink packs the frames as the format asks
        break;
    case Target::Be16:
        format.packing = Packing::Be16;
        break;
    case Target::Le16:
        format.packing = Packing::Le16;
        break;
    case Target::Be14:
        format.packing = Packing::Be14;
        break;
    case Target::Le14:
        format.packing = Packing::Le14;
        break;
    case Target::DtsCdWav:
        format = quarnel::DtsCdFormat(index, path);
        break;
    }
    format.coreOnly = coreOnly;
    return format;
}

bool NamesMatroska(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QStringLiteral("mka"), Qt::CaseInsensitive) == 0;
}
