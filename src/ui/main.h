#pragma once

#include "ui/jobrunner.h"

#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class QFileDialog;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class TElidedLabel;
class TJoinPage;
class TTrimPage;

// The main window: a status bar and three pages (cut, join, about). Every
// control is named as in its layout, so tests find it by object name; the
// window runs the pages' jobs and asks their questions.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    TTrimPage *TrimPage() const { return m_trimPage; }
    TJoinPage *JoinPage() const { return m_joinPage; }
    // The files given on the command line: one is the trim page's source,
    // several go to the join list.
    void OpenFiles(const QStringList &fileNames);

    // Runs work on a worker thread while the window shows the status text
    // (left as it is when empty), the hourglass, the progress and the Cancel
    // button beside it, and takes no other input; button, if any, is
    // disabled meanwhile, and so are the join list's commands. Afterwards the
    // window is as before and the status "Ready..." ("Cancelled." first,
    // after a cancellation). done runs only when the work completed; an error
    // of the work is shown in the error box, and then failed runs. Nothing
    // starts while another job runs.
    void RunJob(const QString &status, QPushButton *button, TJobRunner::Work work, std::function<void()> done = {},
                std::function<void()> failed = {});
    bool IsBusy() const;

    QFileDialog *OpenDialog() const { return m_openDialog; }
    QFileDialog *AddDialog() const { return m_addDialog; }
    // Asks for a target; proposal, when given, is the name proposed, else
    // the one chosen last. An empty name when the user cancels.
    QString ChooseTarget(const QString &proposal);
    // Whether the target may be written: never a folder; an existing file
    // only when the user agrees, told when it is a source.
    bool MayWriteTarget(const QString &fileName, bool isSource);
    // "Saved N frames (SIZE) to NAME." in the status bar.
    void ShowSaved(std::int64_t frames, std::int64_t bytes, const QString &fileName);
    void ShowNotice(const QString &text);

signals:
    // A job has ended and the window has dealt with its end.
    void JobFinished();

public slots:
    void cancelbuttonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateAboutPage(QWidget *page);
    void CreateDialogs();

    // How a control follows the window when it grows past its default size:
    // by none, half, the other half or all of the growth, in each direction.
    enum class Share {
        None,
        Half,
        Rest,
        All
    };
    struct Anchor
    {
        QWidget *widget;
        QRect base; // at the default size
        Share moveX, growX, moveY, growY;
    };
    void AnchorControls();
    void LayOut();

    // The status bar's text, painted at once, so that each one shows even
    // when the next follows before the event loop paints.
    void SetStatus(const QString &text);
    void ShowProgress(std::int64_t done, std::int64_t total);
    // The trim page's source summary beside the status text, on that page only.
    void ShowSummary();
    void FitSummary();
    bool IsBlockedInput(QObject *watched, QEvent *event) const;
    void ShowJobError(const std::exception_ptr &error);

    TJobRunner *m_jobs = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_readyTimer = nullptr; // "Ready..." a moment after "Cancelled."
    TElidedLabel *m_summary = nullptr;
    QTabWidget *m_pages = nullptr;
    TTrimPage *m_trimPage = nullptr;
    TJoinPage *m_joinPage = nullptr;
    QFileDialog *m_openDialog = nullptr;
    QFileDialog *m_addDialog = nullptr;
    QFileDialog *m_targetDialog = nullptr;
    std::vector<Anchor> m_anchors;
};
