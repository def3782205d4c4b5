// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/ioerror.h"
#include "ui/trimsession.h"

#include <QWidget>

#include <array>

class FrameDetailStrip;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDetailController;
class TListenController;
class TPageHost;
class TRepairController;
class TSampleSelector;
class TSaveOptions;
class TSnapController;
class TSpinEdit;
class TWaveformController;
class WaveformStrip;

// The trim page: the controls of a TTrimSession (a source stream, the run of
// its frames to cut, which the spin edits, the selector, the strips and the
// target fields all show, and the target it is saved to), and the views that
// feed the strips and play the cut.
class TTrimPage : public QWidget
{
    Q_OBJECT

public:
    TTrimPage(TPageHost *host, const QFont &font);

    TTrimSession *Session() const { return m_session; }
    TWaveformController *Waveform() const { return m_waveformView; }
    TDetailController *Detail() const { return m_detailView; }

    // Sets the boxes, the selector and with them the session's selection,
    // clamped to the source's frames, at least one frame.
    void SetSelection(TFrameSelection selection);
    // Every frame of it read when full.
    void MeasureSource(const QString &fileName, bool full = false);
    // The source measured again, as reason says, every frame read when full.
    void MeasureAgain(TMeasureReason reason, bool full);
    // Asks which of a container's DTS tracks to measure, and measures it.
    void ChooseTrack(const TMeasuredSource &measured);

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
    void CreateFileRows();
    void CreateInfoBoxes();
    void CreateCutBox();
    void CreateSnapButtons(const std::array<QWidget *, 2> &panels);
    void CreateStrips();
    void CreateListenRow();
    void CreateSaveRow();
    void FitSaveColumn();
    void Connect();

    void ShowSource();
    void ShowSelection(const TFrameSelection &before);
    void ShowDelay();
    // The selection as the boxes show it, pending typed values committed.
    void CommitTypedValues();
    void TimeTyped(QLineEdit *edit);
    // The time boxes as the session words the selection's ends, and how far
    // each lies from its video frame.
    void ShowTypedTimes();
    // The frame rate chosen for the time boxes, "29.97"; empty for times.
    QString RateName() const;
    void VideoRateChosen();
    // Moves the marker's box to frame, the start kept below the end.
    void MoveMarker(TMarker marker, int frame);
    // Moves the marker to frame and shows it there.
    void ShowMarkerAt(TMarker marker, int frame);
    // Says in the status bar where the marker is.
    void ShowMarkerNotice(TMarker marker);
    // Whether the source, a stream's own file, holds damaged bytes.
    bool SourceDamaged() const;
    void ShowNotice(const QString &text);
    // A path typed into the source or target field and Enter pressed.
    void SourceTyped();
    void TargetTyped();
    void CutSaved(const TSavedCut &saved);
    // Says why a job can't start, and measures a stale source again.
    void Refused(const quarnel::IoError &error);
    // Verifies a saved file as a job of the window's, then measures the
    // source again when the file was saved over it.
    void CheckSaved(const TSavedCut &saved);
    // Reads the source again, every frame, after a save found it other than
    // measured, and offers to repair the damage found.
    void ReadDamagedSource();

    TPageHost *m_host;
    TTrimSession *m_session;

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
    QLineEdit *m_fromTimeEdit = nullptr;
    QLineEdit *m_toTimeEdit = nullptr;
    QComboBox *m_videoRate = nullptr;
    QLabel *m_fromOffset = nullptr;
    QLabel *m_toOffset = nullptr;
    QPushButton *m_moveLeft = nullptr;
    QPushButton *m_moveRight = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_wholeView = nullptr;
    std::array<QPushButton *, 2> m_snap{};
    std::array<QLabel *, 2> m_snapLevel{};
    WaveformStrip *m_waveform = nullptr;
    TSampleSelector *m_selector = nullptr;
    FrameDetailStrip *m_detail = nullptr;
    std::array<QPushButton *, 3> m_listen{};
    QPushButton *m_stop = nullptr;
    QCheckBox *m_checkSaved = nullptr;
    QDoubleSpinBox *m_delay = nullptr;
    QLabel *m_delayRemaining = nullptr;
    QPushButton *m_save = nullptr;
    TSaveOptions *m_saveOptions = nullptr;
    QPushButton *m_split = nullptr;

    TWaveformController *m_waveformView = nullptr;
    TDetailController *m_detailView = nullptr;
    TListenController *m_listenView = nullptr;
    TRepairController *m_repair = nullptr;
    TSnapController *m_snapView = nullptr;
};
