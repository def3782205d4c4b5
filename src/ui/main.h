#pragma once

#include "ui/jobrunner.h"
#include "ui/pagehost.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <exception>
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
class TForm1 : public QWidget, public TPageHost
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

    // What the pages ask of the window (see TPageHost).
    void RunJob(const QString &status, QPushButton *button, TJob job) override;
    bool IsBusy() const;

    QString ChooseSource() override;
    QStringList ChooseSources() override;
    QString ChooseTarget(const QString &proposal) override;
    bool MayWriteTarget(const QString &fileName, bool isSource) override;
    void ShowSaved(std::int64_t frames, std::int64_t bytes, const QString &fileName) override;
    void ShowNotice(const QString &text) override;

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
    void ShowProgress(int percent);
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
    // What each page said last, shown again when it is shown.
    QList<QString> m_pageStatus;
};
