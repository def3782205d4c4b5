// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "ui/filestamp.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;
class TSampleSelector;
class TSaveOptions;
class TSpinEdit;

// The run of frames the trim page cuts: count frames from first on.
struct TFrameSelection
{
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::int32_t end() const { return first + count; }
    bool operator==(const TFrameSelection &) const = default;
};

// The trim page: a source stream, the run of its frames to cut (one
// selection that the spin edits, the selector and the target fields all
// show) and the target it is saved to.
class TTrimPage : public QWidget
{
    Q_OBJECT

public:
    explicit TTrimPage(TForm1 *form);

    const TFrameSelection &Selection() const { return m_selection; }
    // Clamped to the source's frames, at least one frame.
    void SetSelection(TFrameSelection selection);
    const std::shared_ptr<const quarnel::FrameIndex> &Source() const { return m_sourceIndex; }
    // The source's one-line summary; empty when nothing is known of it.
    QString Summary() const;

    // The measurements of the source and of the cut.
    std::int64_t SourceSize = 0;
    std::int64_t SourceFrameSize = 0;
    std::int32_t SourceFrames = 0;
    double SecondsPerFrame = 0.0;
    std::int64_t TargetSize = 0;
    std::int64_t TargetFrameSize = 0;
    std::int64_t TargetFrames = 0;

    void MeasureSource(const QString &fileName);

signals:
    void SummaryChanged();

public slots:
    void SclickClick();
    void DclickClick();
    void updateledClick();
    void fromspinnerChange();
    void tospinnerChange();
    void ss1Change();
    void mleftClick();
    void mrightClick();
    void savebuttonClick();
    void splitbuttonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowSource(std::shared_ptr<const quarnel::FrameIndex> index);
    // The selection as the boxes show it, pending typed values committed.
    void CommitTypedValues();
    QString TimeAt(std::int32_t frame) const;
    QString RangeTime(std::int32_t from, std::int32_t to) const;

    TForm1 *m_form;
    TFrameSelection m_selection;
    TFileStamp m_sourceStamp; // the source as it was measured
    std::shared_ptr<const quarnel::FrameIndex> m_sourceIndex;
    bool m_targetChosen = false; // for this source: then proposed again

    QLineEdit *m_sourceName = nullptr;
    QPushButton *m_chooseSource = nullptr;
    QLineEdit *m_targetName = nullptr;
    QPushButton *m_chooseTarget = nullptr;
    QLineEdit *m_sourceSize = nullptr;
    QLineEdit *m_sourceFrameSize = nullptr;
    QLineEdit *m_sourceFrames = nullptr;
    QLineEdit *m_sourceDuration = nullptr;
    QLineEdit *m_targetSize = nullptr;
    QLineEdit *m_targetFrameSize = nullptr;
    QLineEdit *m_targetFrames = nullptr;
    QLineEdit *m_targetDuration = nullptr;
    QGroupBox *m_cutBox = nullptr;
    QLabel *m_fromTime = nullptr;
    TSpinEdit *m_from = nullptr;
    QLabel *m_toTime = nullptr;
    TSpinEdit *m_to = nullptr;
    TSampleSelector *m_selector = nullptr;
    QPushButton *m_save = nullptr;
    TSaveOptions *m_saveOptions = nullptr;
    QPushButton *m_split = nullptr;
};
