// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/listencontroller.h"

#include "ui/audioplayer.h"
#include "ui/windowtext.h"

#include <QPushButton>
#include <QShortcut>

TListenController::TListenController(const std::array<QPushButton *, 3> &listen, QPushButton *stop, QShortcut *stopKey,
                                     const TTrimSession *session, QObject *parent)
    : QObject(parent)
    , m_listen(listen)
    , m_stop(stop)
    , m_stopKey(stopKey)
    , m_session(session)
{
    m_player = new AudioPlayer(this);
    connect(m_stop, &QPushButton::clicked, m_player, &AudioPlayer::stop);
    connect(m_stopKey, &QShortcut::activated, m_player, &AudioPlayer::stop);
    connect(m_player, &AudioPlayer::playingChanged, this, &TListenController::ShowState);
    connect(m_player, &AudioPlayer::deviceChanged, this, &TListenController::ShowState);
    ShowState();
}

void TListenController::Play(TListenPart part)
{
    const std::shared_ptr<const quarnel::FrameIndex> &index = m_session->Source();
    if (!index)
        return;
    const TFrameSelection range = m_session->ListenRange(part);
    if (m_player->play(m_session->SourcePath(), *index, range.first, range.count))
        return;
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

void TListenController::ShowState()
{
    const bool device = m_player->hasDevice();
    const bool playing = m_player->isPlaying();
    const int seconds = static_cast<int>(TTrimSession::ListenSeconds);
    const std::array<QString, 3> tips{TWindowText::tr("Play the first %1 seconds of the cut (F5)").arg(seconds),
                                      TWindowText::tr("Play the last %1 seconds of the cut (F6)").arg(seconds),
                                      TWindowText::tr("Play the whole cut (F7); Space stops")};
    const QString noDevice = TWindowText::tr("No audio output device was found, so nothing can be played.");
    for (std::size_t i = 0; i < m_listen.size(); ++i) {
        m_listen[i]->setEnabled(device && m_session->Source());
        m_listen[i]->setToolTip(device ? tips[i] : noDevice);
    }
    m_stop->setEnabled(playing);
    m_stopKey->setEnabled(playing);
}
