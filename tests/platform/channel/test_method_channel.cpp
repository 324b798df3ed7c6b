// Method calls between the application and the host through the in-process messenger.

#include "platform/channel/channel_exceptions.h"
#include "platform/channel/in_process_binary_messenger.h"
#include "platform/channel/method_channel.h"
#include "platform/channel/standard_method_codec.h"

#include <QCoro/QCoroSignal>
#include <QtTest>

#include <variant>

using namespace kelvo;

namespace {

const QString channelName = QStringLiteral("com.kelvo.kelvo/permissions");

// What one call came to: its result or the exception it threw.
using Outcome = std::variant<ChannelValue, PlatformException, MissingPluginException, ChannelFormatException>;

// Runs invokeMethod to completion and turns each of the three channel exceptions into an
// alternative of Outcome, so a test can std::get the case it expects instead of writing its own
// try and catch.
Outcome call(const MethodChannel &channel, const QString &method, const ChannelValue &arguments = {})
{
    // method and arguments are taken by value, so the coroutine frame holds its own copies; the
    // channel is held by reference, which stays valid because waitFor below blocks until the task
    // ends.
    auto task = [](const MethodChannel &channel, QString method, ChannelValue arguments) -> QCoro::Task<Outcome> {
        try {
            co_return co_await channel.invokeMethod(method, arguments);
        } catch (const PlatformException &error) {
            co_return error;
        } catch (const MissingPluginException &error) {
            co_return error;
        } catch (const ChannelFormatException &error) {
            co_return error;
        }
    }(channel, method, arguments);
    return QCoro::waitFor(std::move(task));
}

// A stand-in for the host: answers the way the permissions channel does.
QCoro::Task<ChannelValue> hostHandler(MethodCall call)
{
    // Each method name picks one kind of answer: a value, the echoed arguments, a null value, a
    // PlatformException with details, an exception that isn't a channel exception, or not
    // implemented for every other name.
    if (call.method == QLatin1String("checkMicrophone"))
        co_return true;
    if (call.method == QLatin1String("echo"))
        co_return call.arguments;
    if (call.method == QLatin1String("openSettings"))
        co_return ChannelValue();
    if (call.method == QLatin1String("refuse"))
        throw PlatformException(QStringLiteral("DENIED"), QStringLiteral("not allowed"),
                                ChannelValue::List{1, "two"});
    // std::runtime_error isn't one of the channel exceptions;
    // otherHandlerFailureBecomesErrorAnswer shows the caller receiving it as a PlatformException
    // with code "error".
    if (call.method == QLatin1String("crash"))
        throw std::runtime_error("handler failed");
    // Every unknown name, including "fly" below, ends up here.
    throw MissingPluginException(call.method);
}

} // namespace

class TestMethodChannel : public QObject
{
    Q_OBJECT

private slots:
    void answers();
    void errorAnswerBecomesPlatformException();
    void otherHandlerFailureBecomesErrorAnswer();
    void notImplementedBecomesMissingPlugin();
    void noHandlerBecomesMissingPlugin();
    void malformedAnswerIsFormatError();
    void malformedCallGetsErrorAnswer();
    void answerMayComeLater();
    void sharedMessengerReachesTheHost();
};

void TestMethodChannel::answers()
{
    InProcessBinaryMessenger messenger;
    // The temporary channel is destroyed at the end of this statement, yet the handler stays
    // registered on the messenger under the channel name, and the separate channel object below
    // reaches it.
    MethodChannel(channelName, messenger).setMethodCallHandler(hostHandler);
    const MethodChannel channel(channelName, messenger);

    Outcome outcome = call(channel, QStringLiteral("checkMicrophone"));
    QCOMPARE(std::get<ChannelValue>(outcome), ChannelValue(true));

    // The argument is sent but ignored; openSettings answers with a null value.
    outcome = call(channel, QStringLiteral("openSettings"), "microphone");
    QVERIFY(std::get<ChannelValue>(outcome).isNull());

    // Covers each value kind: null, a bool, 2^50 which needs 64 bits, a double, non-ASCII text,
    // and a map whose keys differ in type and whose values include an empty list.
    const ChannelValue arguments = ChannelValue::List{
        nullptr, false, qint64(1) << 50, 0.1, QStringLiteral("grüße"),
        ChannelValue::Map{{"k", ChannelValue::List{}}, {3, 4.5}},
    };
    outcome = call(channel, QStringLiteral("echo"), arguments);
    QVERIFY(std::get<ChannelValue>(outcome) == arguments);
}

void TestMethodChannel::errorAnswerBecomesPlatformException()
{
    InProcessBinaryMessenger messenger;
    const MethodChannel channel(channelName, messenger);
    // The same channel object both handles and invokes, so each call goes out through the
    // messenger and comes back to its own handler.
    channel.setMethodCallHandler(hostHandler);

    const Outcome outcome = call(channel, QStringLiteral("refuse"));
    // If the outcome holds any other alternative, std::get throws std::bad_variant_access and the
    // test fails.
    const auto &error = std::get<PlatformException>(outcome);
    QCOMPARE(error.code(), QStringLiteral("DENIED"));
    QCOMPARE(error.message(), std::optional(QStringLiteral("not allowed")));
    QVERIFY(error.details() == ChannelValue(ChannelValue::List{1, "two"}));
}

void TestMethodChannel::otherHandlerFailureBecomesErrorAnswer()
{
    InProcessBinaryMessenger messenger;
    const MethodChannel channel(channelName, messenger);
    channel.setMethodCallHandler(hostHandler);

    const Outcome outcome = call(channel, QStringLiteral("crash"));
    const auto &error = std::get<PlatformException>(outcome);
    // The handler's std::runtime_error arrives with code "error" and its what() text as the
    // message.
    QCOMPARE(error.code(), QStringLiteral("error"));
    QCOMPARE(error.message(), std::optional(QStringLiteral("handler failed")));
}

void TestMethodChannel::notImplementedBecomesMissingPlugin()
{
    InProcessBinaryMessenger messenger;
    const MethodChannel channel(channelName, messenger);
    channel.setMethodCallHandler(hostHandler);

    // The handler's not-implemented answer is no reply at all on the wire.
    const BinaryReply raw = QCoro::waitFor(
        messenger.send(channelName, StandardMethodCodec::encodeMethodCall({QStringLiteral("fly"), {}})));
    QVERIFY(!raw.has_value());

    const Outcome outcome = call(channel, QStringLiteral("fly"));
    // The caller's channel turns that empty reply into a MissingPluginException whose text names
    // the method.
    QVERIFY(std::get<MissingPluginException>(outcome).text().contains(QLatin1String("fly")));
}

void TestMethodChannel::noHandlerBecomesMissingPlugin()
{
    InProcessBinaryMessenger messenger;
    const MethodChannel channel(channelName, messenger);
    // With nothing registered under the name the result is again MissingPluginException, the same
    // as a handler that doesn't know the method.
    QVERIFY(std::holds_alternative<MissingPluginException>(call(channel, QStringLiteral("checkMicrophone"))));

    channel.setMethodCallHandler(hostHandler);
    QVERIFY(std::holds_alternative<ChannelValue>(call(channel, QStringLiteral("checkMicrophone"))));

    // Passing an empty handler unregisters it and brings back the no-handler result.
    channel.setMethodCallHandler({});
    QVERIFY(std::holds_alternative<MissingPluginException>(call(channel, QStringLiteral("checkMicrophone"))));
}

void TestMethodChannel::malformedAnswerIsFormatError()
{
    InProcessBinaryMessenger messenger;
    // A bare messenger handler replaces MethodChannel on the answering side, so the reply can be
    // any bytes at all.
    messenger.setMessageHandler(channelName, [](QByteArray) -> QCoro::Task<BinaryReply> {
        co_return QByteArray::fromHex("0007ff"); // a text whose size is cut short
    });
    const MethodChannel channel(channelName, messenger);
    // The reply can't be decoded as an envelope, so the caller gets ChannelFormatException rather
    // than a value or a PlatformException.
    QVERIFY(std::holds_alternative<ChannelFormatException>(call(channel, QStringLiteral("checkMicrophone"))));
}

void TestMethodChannel::malformedCallGetsErrorAnswer()
{
    InProcessBinaryMessenger messenger;
    bool handlerRan = false;
    // The flag shows whether decoding of the call ever got far enough to reach the handler.
    MethodChannel(channelName, messenger).setMethodCallHandler([&handlerRan](MethodCall) -> QCoro::Task<ChannelValue> {
        handlerRan = true;
        co_return true;
    });

    // These bytes don't decode as a method call; the channel must still answer with bytes rather
    // than with an empty reply.
    const BinaryReply reply = QCoro::waitFor(messenger.send(channelName, QByteArray::fromHex("0301000000")));
    QVERIFY(reply.has_value());
    QVERIFY(!handlerRan);
    try {
        // decodeEnvelope throws PlatformException for an error envelope, so reaching the next line
        // means the answer was a success.
        StandardMethodCodec::decodeEnvelope(*reply);
        QFAIL("a malformed call must get an error answer");
    } catch (const PlatformException &error) {
        QCOMPARE(error.code(), QStringLiteral("error"));
        QVERIFY(error.message().has_value());
    }
}

void TestMethodChannel::answerMayComeLater()
{
    // Like a microphone request, the answer is sent when something else completes; a second
    // call meanwhile is answered at once.
    InProcessBinaryMessenger messenger;
    // The handler suspends on this timer's timeout, which can only fire once start() is called
    // below.
    QTimer systemPrompt;
    systemPrompt.setSingleShot(true);
    const MethodChannel channel(channelName, messenger);
    channel.setMethodCallHandler([&systemPrompt](MethodCall call) -> QCoro::Task<ChannelValue> {
        if (call.method == QLatin1String("requestMicrophone")) {
            co_await qCoro(&systemPrompt, &QTimer::timeout);
            co_return false;
        }
        co_return true;
    });

    // The handler suspends at once on the timer, so the returned task stays pending.
    auto request = channel.invokeMethod(QStringLiteral("requestMicrophone"));
    QVERIFY(!request.isReady());
    // This call completes while the first one is still suspended, so calls on one channel don't
    // wait for each other.
    QCOMPARE(std::get<ChannelValue>(call(channel, QStringLiteral("checkMicrophone"))), ChannelValue(true));
    QVERIFY(!request.isReady());

    // A zero interval fires on the next pass of the event loop that waitFor runs; the handler then
    // resumes and answers false.
    systemPrompt.start(0);
    QCOMPARE(QCoro::waitFor(std::move(request)), ChannelValue(false));
}

void TestMethodChannel::sharedMessengerReachesTheHost()
{
    // The host registers on the process-wide messenger; the application's channel of the same
    // name, made without a messenger, reaches it.
    MethodChannel(channelName).setMethodCallHandler(hostHandler);
    QCOMPARE(std::get<ChannelValue>(call(MethodChannel(channelName), QStringLiteral("checkMicrophone"))),
             ChannelValue(true));
    // Unregistering keeps this handler from outliving the test on the shared messenger; the call
    // after it must then fail as missing.
    MethodChannel(channelName).setMethodCallHandler({});
    QVERIFY(std::holds_alternative<MissingPluginException>(call(MethodChannel(channelName), QStringLiteral("x"))));
}

QTEST_GUILESS_MAIN(TestMethodChannel)
#include "test_method_channel.moc"
