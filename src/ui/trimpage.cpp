#include "ui/main.h"

#include "controls/sampleselector.h"
#include "stream/extended.h"
#include "stream/file.h"
#include "stream/framescan.h"
#include "ui/formhelpers.h"
#include "ui/spinedit.h"
#include "writing/extract.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace formhelpers;
using quarnel::Extended;

void TForm1::SclickClick()
{
    if (opd1->exec() != QDialog::Accepted)
        return;
    const QString fileName = opd1->selectedFiles().value(0);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(QStringLiteral("Please Wait..."));
    const ScopeExit ready([this] {
        QApplication::restoreOverrideCursor();
        SetStatus(kReady);
    });

    const QString previous = sourcefile->text();
    sourcefile->setText(fileName);
    quarnel::StreamInfo info;
    try {
        // A name that names no file is shown, and nothing else changes.
        if (!quarnel::FileExists(ToPath(fileName)))
            return;
        const quarnel::StreamInfo scanned = quarnel::ScanFrameSize(ToPath(fileName));
        info = quarnel::MeasureStream(scanned.Size, scanned.FrameSize);
    } catch (...) {
        // The page goes on showing the stream it measured last, under its
        // own name, so that a save cuts that stream and no other.
        sourcefile->setText(previous);
        throw;
    }

    SourceSize = info.Size;
    SourceFrameSize = info.FrameSize;
    SourceFrames = info.Frames;
    SourceDuration = info.Duration;
    SecondsPerFrame = quarnel::ExtendedQuotient(SourceDuration, SourceFrames);

    // With the start at or past the new end, setting the frame count would
    // leave the selector's start above its end; the end spin edit and the
    // selector would then push each other back and forth for ever. The
    // range starts at frame 0 afterwards anyway.
    if (ss1->Sel_Min() >= SourceFrames)
        ss1->SetSel_Min(0);
    ss1->SetSamples(SourceFrames);
    ss1->SetSel_Min(0);
    ss1->SetSel_Max(SourceFrames);

    fromspinner->SetMinValue(0);
    fromspinner->SetMaxValue(SourceFrames);
    fromspinner->SetValue(0);
    tospinner->SetMinValue(0);
    tospinner->SetMaxValue(SourceFrames);
    tospinner->SetValue(SourceFrames);

    s_sizefield->setText(Decimal(SourceSize));
    s_samplesizefield->setText(Decimal(SourceFrameSize));
    s_samplesfield->setText(Decimal(SourceFrames));
    s_durationfield->setText(TimeCode(SourceDuration));

    // The spin edits' routines recompute the target only when a value
    // changed; a new stream of as many frames needs it all the same.
    updateledClick();

    GroupBox3->setEnabled(true);
    Dclick->setEnabled(true);
}

void TForm1::DclickClick()
{
    const QString fileName = ChooseTarget();
    if (fileName.isEmpty())
        return;
    destfile->setText(fileName);
    savebutton->setEnabled(true);
}

void TForm1::updateledClick()
{
    TargetFrames = std::int64_t{tospinner->Value()} - fromspinner->Value();
    TargetFrameSize = SourceFrameSize;
    TargetSize = TargetFrames * SourceFrameSize;
    d_samplesfield->setText(Decimal(TargetFrames));
    d_sizefield->setText(Decimal(TargetSize));
    d_samplesizefield->setText(Decimal(TargetFrameSize));

    fromlabel->setText(TimeCode(quarnel::ExtendedProduct(fromspinner->Value(), SecondsPerFrame)));
    tolabel->setText(TimeCode(quarnel::ExtendedProduct(tospinner->Value(), SecondsPerFrame)));
    const Extended end = Extended(tospinner->Value()) * SecondsPerFrame;
    const Extended start = Extended(fromspinner->Value()) * SecondsPerFrame;
    d_durationfield->setText(TimeCode(static_cast<double>(end - start)));
}

void TForm1::fromspinnerChange()
{
    if (fromspinner->Value() > std::int64_t{tospinner->Value()} - 1)
        fromspinner->SetValue(tospinner->Value() - 1);
    updateledClick();
    ss1->SetSel_Min(fromspinner->Value());
}

void TForm1::tospinnerChange()
{
    if (tospinner->Value() < std::int64_t{fromspinner->Value()} + 1)
        tospinner->SetValue(fromspinner->Value() + 1);
    updateledClick();
    ss1->SetSel_Max(tospinner->Value());
}

void TForm1::ss1Change()
{
    fromspinner->SetValue(ss1->Sel_Min());
    tospinner->SetValue(ss1->Sel_Max());
}

void TForm1::mleftClick()
{
    if (ss1->Sel_Min() >= 1) {
        ss1->SetSel_Min(ss1->Sel_Min() - 1);
        ss1->SetSel_Max(ss1->Sel_Max() - 1);
    }
}

void TForm1::mrightClick()
{
    if (ss1->Sel_Max() <= ss1->Samples() - 1) {
        ss1->SetSel_Max(ss1->Sel_Max() + 1);
        ss1->SetSel_Min(ss1->Sel_Min() + 1);
    }
}

void TForm1::savebuttonClick()
{
    const QString target = destfile->text();
    if (quarnel::FileExists(ToPath(target)) && !ConfirmOverwrite())
        return;

    Save(savebutton, [&](const quarnel::ProgressCallback &progress) {
        quarnel::ExtractFrameRange(ToPath(sourcefile->text()), ToPath(target), fromspinner->Value(),
                                   static_cast<std::int32_t>(TargetFrames), SourceFrameSize, progress);
    });
}
