#include "ui/streamtexts.h"

#include "stream/frameindex.h"
#include "writing/joinrules.h"

namespace {

std::string Utf8(const quarnel::Message &message)
{
    return TStreamTexts::Text(message).toStdString();
}

} // namespace

QString TStreamTexts::Text(const quarnel::Message &message)
{
    const QByteArray text =
        QCoreApplication::translate(quarnel::kMessageContext, quarnel::MessageTemplate(message)).toUtf8();
    return QString::fromStdString(
        quarnel::FillMessage(text.constData(), message.args.size(), [&](std::size_t i) -> std::string {
            const quarnel::MessageArg &arg = message.args[i];
            if (const auto *number = std::get_if<std::int64_t>(&arg))
                return std::to_string(*number);
            if (const auto *word = std::get_if<quarnel::MessageId>(&arg))
                return Utf8({*word, {}});
            return std::get<std::string>(arg);
        }));
}

QString TStreamTexts::Summary(const quarnel::FrameIndex &index)
{
    return QString::fromStdString(index.summary().line(Utf8));
}

QString TStreamTexts::Problem(const quarnel::StreamProblem &problem)
{
    return Text(problem.message());
}

QString TStreamTexts::Difference(const quarnel::JoinDifference &difference)
{
    QString text;
    const QString separator = Text({quarnel::MessageId::ListSeparator, {}});
    for (const quarnel::Message &part : quarnel::DifferenceMessages(difference))
        text += (text.isEmpty() ? QString() : separator) + Text(part);
    return text;
}

QString TStreamTexts::PackingText(quarnel::Packing packing)
{
    return Text({quarnel::PackingWord(packing), {}});
}
