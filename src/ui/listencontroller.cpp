// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/listencontroller.h"

#include "ui/audioplayer.h"
#include "ui/windowtext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

// The stop button stops the player, and any change in playing or in the output device redraws the
// buttons; the final ShowState sets their first state.
TListenController::TListenController(const std::array<QPushButton *, 3> &listen, QPushButton *stop,
                                     const TTrimSession *session, QObject *parent)
    : QObject(parent)
    , m_listen(listen)
    , m_stop(stop)
    , m_session(session)
{
    m_player = new AudioPlayer(this);
    connect(m_stop, &QPushButton::clicked, m_player, &AudioPlayer::stop);
    connect(m_player, &AudioPlayer::playingChanged, this, &TListenController::ShowState);
    connect(m_player, &AudioPlayer::deviceChanged, this, &TListenController::ShowState);
    ShowState();
}

void TListenController::Play(TListenPart part)
{
    // Through the descriptor the stream was measured through: a file's, or
    // its container's.
    const std::shared_ptr<const quarnel::StreamSource> &stream = m_session->Stream();
    // With no stream measured there is nothing to play, and nothing is reported.
    if (!stream)
        return;
    const TFrameSelection range = m_session->ListenRange(part);
    if (m_player->play(stream, range.first, range.count))
        return;
    // On a failed play, NoDevice also redraws the buttons so they turn off; only CannotRead goes
    // to an error box, with the source's name.
    switch (m_player->lastFailure()) {
    case AudioPlayer::Failure::None:
        break;
    case AudioPlayer::Failure::NoDevice:
        ShowState();
        emit Notice(TWindowText::tr("No audio output device was found."));
        break;
    case AudioPlayer::Failure::FormatUnsupported:
        emit Notice(TWindowText::tr("The audio output cannot play this stream's sample rate."));
        break;
    case AudioPlayer::Failure::CannotRead:
        emit Problem(QString::fromStdString(m_player->failureText()), m_session->SourceName());
        break;
    }
}

void TListenController::Stop()
{
    m_player->stop();
}

bool TListenController::IsPlaying() const
{
    return m_player->isPlaying();
}

// This filter is on the application only while something plays (see ShowState). Keys with any
// modifier, keys in other windows and keys pressed when nothing plays pass through.
bool TListenController::eventFilter(QObject *watched, QEvent *event)
{
    // Taken before any box or button sees them: a box would type the space,
    // a focused button would be pressed by it.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const auto *widget = qobject_cast<QWidget *>(watched);
    if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Escape) || key->modifiers() != Qt::NoModifier || !widget
        || widget->window() != m_stop->window() || !m_player->isPlaying())
        return QObject::eventFilter(watched, event);
    // Accepting the ShortcutOverride keeps a shortcut from taking the key, so it comes back as a
    // KeyPress; only that stops playing, so each press stops it once.
    if (event->type() == QEvent::KeyPress)
        m_player->stop();
    event->accept();
    return true;
}

void TListenController::ShowState()
{
    const bool device = m_player->hasDevice();
    const bool playing = m_player->isPlaying();
    const int seconds = static_cast<int>(TTrimSession::ListenSeconds);
    const std::array<QString, 3> tips{TWindowText::tr("Play the first %1 seconds of the cut (F5)").arg(seconds),
                                      TWindowText::tr("Play the last %1 seconds of the cut (F6)").arg(seconds),
                                      TWindowText::tr("Play the whole cut (F7); Space or Escape stops")};
    const QString noDevice = TWindowText::tr("No audio output device was found, so nothing can be played.");
    for (std::size_t i = 0; i < m_listen.size(); ++i) {
        // A listen button needs both an output device and a measured source.
        m_listen[i]->setEnabled(device && m_session->Source());
        m_listen[i]->setToolTip(device ? tips[i] : noDevice);
    }
    m_stop->setEnabled(playing);
    // m_watchingKeys records whether the filter is installed, so it is added or removed only when
    // playing starts or stops.
    if (playing != m_watchingKeys) {
        m_watchingKeys = playing;
        if (playing)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
}
