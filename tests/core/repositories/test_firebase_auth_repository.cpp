/*
 * Runs FirebaseAuthRepository end to end against a local cloud process that is started once per
 * run, using a scripted browser that opens sign-in URLs and can follow them. initTestCase builds
 * one shared FirebaseAuth, GoogleSignIn and repository from the cloud's settings. init signs out
 * and resets the browser before every case, so no session or URL rewrite carries over from one
 * case to the next. The cases cover Google sign-in, portal sign-in through a loopback callback
 * server, cancellation, timeouts and token renewal driven by a ManualClock, and API key refusal.
 * Most cases capture console output, both to match the error lines and to prove that no token text
 * is printed.
 */
#include "coro_wait.h"
#include "browser_url_opener.h"
#include "core/repositories/firebase_auth_repository.h"
#include "local_cloud_process.h"
#include "platform/firebase/auth/auth_exception.h"
#include "platform/firebase/auth/jwt.h"
#include "platform/firebase/google_sign_in/google_sign_in.h"
#include "platform/log/console_log.h"
#include "platform/async/manual_clock.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace kelvo;

class TestFirebaseAuthRepository : public QObject
{
    Q_OBJECT
private:
    // Started in initTestCase; every client below is configured from its settings, so nothing can
    // be built before it is running.
    test::LocalCloudProcess m_cloud;
    // A copy taken once the cloud has started, because it carries the cloud's hosts and ids.
    BuildSettings m_settings;
    // Held by pointer so it can be created after the cloud starts; the repository keeps a
    // reference to it.
    std::unique_ptr<auth::FirebaseAuth> m_auth;
    std::unique_ptr<GoogleSignIn> m_google;
    // Passed by pointer to GoogleSignIn and by reference to the repository, so every sign-in path
    // drives this one browser, and cases can steer it through rewrite, follow and canOpen.
    test::BrowserUrlOpener m_browser;
    // Declared last so it is destroyed first, before the auth, Google client and browser it refers
    // to.
    std::unique_ptr<FirebaseAuthRepository> m_repository;

    // The browser, sent to the portal's sign-in page, asks the stand-in for this scenario.
    void portalScenario(const QString &query)
    {
        // The rewrite runs on each URL the browser opens. Only the portal's /signin URL is
        // changed, so the later redirect to the loopback callback passes through untouched. For
        // example, /signin?desktop=true&port=5 with "issuer=apple" becomes
        // /signin?desktop=true&port=5&issuer=apple.
        m_browser.rewrite = [query](const QUrl &url) {
            QUrl changed = url;
            // An empty scenario leaves the URL as it is, so no trailing '&' is added.
            if (url.path() == QLatin1String("/signin") && !query.isEmpty())
                changed.setQuery(url.query() + QLatin1Char('&') + query);
            return changed;
        };
    }

    // A failure is recorded for the case, but QVERIFY2 only returns from this helper, so the
    // caller keeps running its own checks.
    void assertNoTokenPrinted(const QStringList &lines)
    {
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(QLatin1String("eyJ")), qPrintable(line)); // no JWT
            QVERIFY2(!line.contains(QLatin1String("access_token")) && !line.contains(QLatin1String("ya29.")), qPrintable(line));
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Fails the whole run when the cloud cannot start, since no case can work without it.
        QVERIFY2(m_cloud.start(&error), qPrintable(error));
        m_settings = m_cloud.settings();
        m_auth = std::make_unique<auth::FirebaseAuth>(m_settings.firebase);
        m_google = std::make_unique<GoogleSignIn>(m_settings.google, &m_browser);
        m_repository = std::make_unique<FirebaseAuthRepository>(*m_auth, *m_google, m_browser, m_settings.google, m_settings.portal);
    }

    void init()
    {
        // Every case starts with no user. Signing out through the repository also clears the
        // Google account held by the shared client.
        test::waitFor(m_repository->signOut());
        m_browser.rewrite = nullptr;
        m_browser.setFollow(true);
        m_browser.setCanOpen(true);
    }

    void googleSignInEndToEnd()
    {
        // The listener runs once at once with the current state, then once for each change, so the
        // expected sizes are 1 after subscribing and 2 after sign-in.
        std::vector<std::optional<auth::User>> states;
        auth::AuthStateSubscription subscription =
            m_repository->listenAuthStateChanges([&states](const std::optional<auth::User> &user) { states.push_back(user); });
        QCOMPARE(states.size(), size_t(1));
        QVERIFY(!states.front());

        // Captured before sign-in, so a failed sign-in prints the full log as its message.
        ConsoleLogCapture console;
        const auto credential = test::waitFor(m_repository->signInWithGoogle());
        QVERIFY2(credential, qPrintable(console.lines().join('\n')));
        QCOMPARE(credential->user.email, QStringLiteral("alex.morgan@kelvo.local"));
        QCOMPARE(credential->user.displayName, QStringLiteral("Alex Morgan"));
        QCOMPARE(credential->user.providerId, QStringLiteral("google.com"));
        QVERIFY(credential->additionalUserInfo);
        QCOMPARE(credential->additionalUserInfo->profile.value("given_name").toString(), QStringLiteral("Alex"));
        // The first Google sign-in initialises the client as a side effect.
        QVERIFY(m_repository->googleSignInInitialized());
        QCOMPARE(m_repository->currentUser()->uid, credential->user.uid);
        QCOMPARE(states.size(), size_t(2));
        QCOMPARE(states.back()->uid, credential->user.uid);

        // The browser went to the authorisation page and came back to the loopback redirect.
        QVERIFY(m_browser.waitForPage());
        QCOMPARE(m_browser.status(), 200);
        QCOMPARE(m_browser.pageUrl().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(!credential->describe().contains(QLatin1String("eyJ")));
        assertNoTokenPrinted(console.lines());

        // A second sign-in in the same run works the same way, and does not initialise the
        // client again: the ids it holds now are left as they are.
        m_google->initialize(m_settings.google.clientId, QStringLiteral("set-after-the-first-sign-in"));
        QVERIFY(test::waitFor(m_repository->signInWithGoogle()));
        QVERIFY(m_google->isInitialized());
        QVERIFY2(m_google->description().contains(QStringLiteral("serverClientId: set-after-the-first-sign-in")),
                 qPrintable(m_google->description()));

        // Signing out clears the repository's user and the Google account, notifies the listener
        // with an empty state, and leaves no ID token to fetch.
        test::waitFor(m_repository->signOut());
        QVERIFY(!m_repository->currentUser());
        QVERIFY(!m_google->currentAccount());
        QVERIFY(!states.back());
        QCOMPARE(test::waitFor(m_auth->getIdToken()), std::optional<QString>());
    }

    // The Google account is chosen, but Firebase Authentication refuses its credential: the
    // code, the message (and, for a keychain failure, the hint) are printed, and the result is
    // none.
    void firebaseRefusalInsideGoogleSignIn_data()
    {
        // One row per refusal message, with the console lines that must follow it, in order.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("lines");
        // This message is expected to be printed under the code invalid-credential.
        const QString refused = QStringLiteral("INVALID_IDP_RESPONSE : The identity token was not issued by this cloud.");
        QTest::newRow("credential refused") << refused
                                            << QStringList{"Firebase Auth Error: invalid-credential", "Firebase Auth Message: " + refused};
        // This message maps to internal-error and adds the keychain hint as a third line.
        const QString keychain = QStringLiteral("keychain-error : The keychain could not be read.");
        QTest::newRow("keychain") << keychain
                                  << QStringList{"Firebase Auth Error: internal-error", "Firebase Auth Message: " + keychain,
                                                 "Keychain Error detected. Please check Xcode Signing & Capabilities and ensure a "
                                                 "Team is selected."};
    }
    void firebaseRefusalInsideGoogleSignIn()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, lines);
        // An identity service on loopback that refuses every credential with `message`.
        QHttpServer identity;
        // Counts the requests to prove that the refused credential is sent exactly once and not
        // retried.
        int refusals = 0;
        // The path matches the one the auth client requests under its emulator host, so this
        // server receives the sign-in call.
        identity.route(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithIdp"), QHttpServerRequest::Method::Post,
                       [&](const QHttpServerRequest &) {
                           ++refusals;
                           const QJsonObject error{{"error", QJsonObject{{"code", 400}, {"message", message}}}};
                           return QHttpServerResponse(QByteArrayLiteral("application/json"), QJsonDocument(error).toJson(),
                                                      QHttpServerResponse::StatusCode::BadRequest);
                       });
        FirebaseOptions options = m_settings.firebase;
        // Listening on port 0 picks a free port. The returned port becomes the emulator host, so
        // refusingAuth sends its calls here instead of to the cloud.
        options.authEmulatorHost = QStringLiteral("127.0.0.1:%1").arg(identity.listen(QHostAddress::LocalHost, 0));
        auth::FirebaseAuth refusingAuth(options);
        GoogleSignIn google(m_settings.google, &m_browser);
        // Separate auth, Google client and repository keep the shared members' state out of this
        // case.
        FirebaseAuthRepository repository(refusingAuth, google, m_browser, m_settings.google, m_settings.portal);

        ConsoleLogCapture console;
        QVERIFY(!test::waitFor(repository.signInWithGoogle()));
        QCOMPARE(refusals, 1);
        // Google sign-in finished before Firebase refused, so the Google side stays signed in even
        // though no user results.
        QVERIFY(google.currentAccount()); // the account was chosen
        // The filter keeps only the error and hint lines, in order, so unrelated log lines don't
        // affect the comparison.
        QCOMPARE(console.lines().filter(QRegularExpression("^(Firebase Auth |Keychain |General sign in error)")), lines);
        QVERIFY(!refusingAuth.currentUser());
        assertNoTokenPrinted(console.lines());
    }

    void googleSignInCancelled()
    {
        m_browser.setCanOpen(true);
        // Every URL is sent to an unreachable port, so the loopback redirect never arrives and the
        // sign-in waits until it is cancelled.
        m_browser.rewrite = [](const QUrl &) { return QUrl(QStringLiteral("http://127.0.0.1:9/unreachable")); };
        ConsoleLogCapture console;
        auto pending = m_repository->signInWithGoogle();
        // Cancels only after the authorisation URL has been opened and the browser's attempt to
        // load it has ended, so the cancel hits a sign-in that is already waiting.
        QVERIFY(QTest::qWaitFor([this] { return !m_browser.opened().isEmpty() && m_browser.waitForPage(10); }, 5000));
        m_repository->cancelSignIn();
        QVERIFY(!test::waitFor(std::move(pending)));
        // Cancellation is reported under the general sign-in error.
        QVERIFY(console.contains(QStringLiteral("General sign in error: GoogleSignInException(canceled): The sign-in was cancelled.")));
    }

    // An empty providerArgument leaves the option's provider at its default. An empty providerUsed
    // means the sign-in must fail.
    void webPortalSignIn_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("providerArgument");
        QTest::addColumn<QString>("providerUsed"); // empty: the sign-in fails
        QTest::newRow("apple issuer") << "issuer=apple" << "apple.com" << "apple.com";
        // When the issuer is Google, it decides the provider over the argument.
        QTest::newRow("google issuer wins over apple") << "issuer=google" << "apple.com" << "google.com";
        QTest::newRow("google bare host issuer") << "issuer=google-host" << "" << "google.com";
        QTest::newRow("other issuer, provider given") << "issuer=other" << "apple.com" << "apple.com";
        // With neither a recognised issuer nor a provider argument, no provider can be chosen.
        QTest::newRow("other issuer, no provider") << "issuer=other" << "" << "";
        // A callback carrying only the identity token still signs in.
        QTest::newRow("without access token") << "issuer=apple&tokens=id-only" << "apple.com" << "apple.com";
    }
    void webPortalSignIn()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, providerArgument);
        QFETCH(QString, providerUsed);
        portalScenario(scenario);
        ConsoleLogCapture console;
        WebPortalSignIn options;
        // Set only when given, so the "no provider" rows really pass none.
        if (!providerArgument.isEmpty())
            options.providerId = providerArgument;
        const auto credential = test::waitFor(m_repository->signInViaWebPortal(options));

        QCOMPARE(m_browser.opened().size() > 0, true);
        const QUrl opened = m_browser.opened().last();
        QCOMPARE(opened.path(), QStringLiteral("/signin"));
        // The sign-in URL carries the loopback server's port, which the portal uses to redirect
        // back.
        QVERIFY(opened.query().startsWith(QStringLiteral("desktop=true&port=")));
        QVERIFY(m_browser.waitForPage());
        QCOMPARE(m_browser.pageUrl().path(), QStringLiteral("/callback"));
        // Even on failure the callback serves a page, but that page reports the failure instead of
        // success.
        if (providerUsed.isEmpty()) {
            QVERIFY(!credential);
            QVERIFY(console.contains(QStringLiteral("Web Portal Auth Error: Error: no token provider could be determined.")));
            QVERIFY(m_browser.page().contains("Sign-in failed"));
            QVERIFY(!m_browser.page().contains("Successfully Authenticated!"));
        } else {
            QVERIFY2(credential, qPrintable(console.lines().join('\n')));
            QCOMPARE(credential->user.providerId, providerUsed);
            QCOMPARE(credential->credential.providerId, providerUsed);
            QVERIFY(m_browser.page().contains("Successfully Authenticated!"));
            // On success the page links back to the portal's /portal path on the configured host.
            QVERIFY(m_browser.page().contains(m_settings.portal.host.toUtf8() + "/portal"));
            QVERIFY(m_browser.page().contains("Otherwise you may now safely close this window."));
        }
        assertNoTokenPrinted(console.lines());
    }

    void newAccountIsSentToThePortal()
    {
        portalScenario(QStringLiteral("issuer=apple"));
        // With following off, the browser stops at the portal's 302, and the callback is requested
        // by hand below.
        m_browser.setFollow(false);
        // Not following redirects, the browser stops at the portal's answer; the rest is played
        // by hand so that the loopback server's own answer can be read.
        auto pending = m_repository->signInViaWebPortal(WebPortalSignIn{true, std::nullopt});
        QVERIFY(m_browser.waitForPage());
        QCOMPARE(m_browser.status(), 302);
        const QUrl signin = m_browser.opened().last();
        // Follow the portal's redirect to the loopback callback, without following further.
        QNetworkAccessManager network;
        // Replays the sign-in request with its query. Manual redirect policy keeps the Location
        // header readable.
        QNetworkRequest portalRequest(m_cloud.url(QStringLiteral("/signin?") + signin.query()));
        portalRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *portalReply = network.get(portalRequest);
        QVERIFY(QTest::qWaitFor([portalReply] { return portalReply->isFinished(); }, 5000));
        // The portal's Location points at the loopback callback, with the tokens in its query.
        QNetworkRequest callbackRequest(portalReply->header(QNetworkRequest::LocationHeader).toUrl());
        callbackRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *callbackReply = network.get(callbackRequest);
        QVERIFY(QTest::qWaitFor([callbackReply] { return callbackReply->isFinished(); }, 5000));
        QCOMPARE(callbackReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        // For this case, the callback redirects to the portal's /portal page instead of serving
        // the success page.
        QCOMPARE(callbackReply->header(QNetworkRequest::LocationHeader).toUrl(), m_settings.portal.url(QStringLiteral("/portal")));
        // The sign-in completes only once the callback has been served.
        const auto credential = test::waitFor(std::move(pending));
        QVERIFY(credential); // the issuer named Apple
        delete portalReply;
        delete callbackReply;
    }

    // Each row is a callback query and the error line it must log.
    void callbackWaitsThroughOtherRequestsAndBadCallbacksFail_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::newRow("no tokens") << "" << "Web Portal Auth Error: The portal sent no identity token.";
        QTest::newRow("malformed token") << "id_token=not-a-jwt" << "Web Portal Auth Error: the token is not a JSON Web Token";
        // A three-part token whose middle part decodes to a JSON array, which is valid JSON but
        // not an object.
        QTest::newRow("payload not JSON") << "id_token=" + QString::fromLatin1(QByteArray("x").toBase64(QByteArray::Base64UrlEncoding)) + "."
                                                 + QString::fromLatin1(QByteArray("[1]").toBase64(QByteArray::Base64UrlEncoding)) + ".s"
                                          << "Web Portal Auth Error: the token's payload is not a JSON object";
        // A well-formed but unsigned token with an Apple issuer. The cloud did not issue it, so
        // Firebase refuses it.
        QTest::newRow("token the cloud never issued")
            << "id_token=" + auth::encodeUnsignedJwt({{"iss", "https://appleid.apple.com"}, {"sub", "x"}})
            << "Web Portal Auth Error: [firebase_auth/invalid-credential] INVALID_IDP_RESPONSE : The identity token was not issued by this cloud.";
    }
    void callbackWaitsThroughOtherRequestsAndBadCallbacksFail()
    {
        QFETCH(QString, query);
        QFETCH(QString, line);
        // No portal answers, so the test plays the callback itself.
        m_browser.rewrite = [](const QUrl &) { return QUrl(QStringLiteral("http://127.0.0.1:9/")); }; // the portal is elsewhere
        ConsoleLogCapture console;
        auto pending = m_repository->signInViaWebPortal(WebPortalSignIn{false, QStringLiteral("apple.com")});
        QVERIFY(QTest::qWaitFor([this] { return !m_browser.opened().isEmpty(); }, 5000));
        const QUrl opened = m_browser.opened().last();
        // The loopback server's port is read back from the opened sign-in URL.
        const int port = QUrlQuery(opened).queryItemValue(QStringLiteral("port")).toInt();

        QNetworkAccessManager network;
        // Waits up to 5 s and returns the status and body. The status is 0 when no HTTP answer
        // came, for example when the connection is refused.
        const auto get = [&network](const QUrl &url) {
            QNetworkReply *reply = network.get(QNetworkRequest(url));
            [[maybe_unused]] const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            delete reply;
            return std::make_pair(status, body);
        };
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // Other paths, including a near-miss of /callback, get 404 and do not end the wait.
        QCOMPARE(get(QUrl(base + "/favicon.ico")).first, 404);
        QCOMPARE(get(QUrl(base + "/callbackx?id_token=x")).first, 404);
        // A bad callback still answers 200, with a failure page.
        const auto [status, page] = get(QUrl(base + "/callback?" + query));
        QCOMPARE(status, 200);
        QVERIFY(page.contains("Sign-in failed"));
        QVERIFY(!test::waitFor(std::move(pending)));
        QVERIFY2(console.contains(line), qPrintable(console.lines().join('\n')));
        // The server is gone once the sign-in has ended.
        QCOMPARE(get(QUrl(base + "/callback")).first, 0);
    }

    void webPortalWaitEndsAfterFiveMinutesOrOnCancel()
    {
        m_browser.rewrite = [](const QUrl &) { return QUrl(QStringLiteral("http://127.0.0.1:9/")); };
        {
            // While this clock is installed, the sign-in's five-minute limit runs on it, so
            // advancing it ends the wait without real time passing.
            ManualClock clock(QDateTime::currentDateTime());
            ScopedClock useClock(clock);
            auto pending = m_repository->signInViaWebPortal({});
            // A pending timer on the clock shows the sign-in has started waiting.
            QVERIFY(QTest::qWaitFor([&clock] { return clock.pendingCount() > 0; }, 5000));
            clock.advance(std::chrono::minutes(4));
            // Lets queued events run between the two advances, so the four-minute step is handled
            // before the limit is reached.
            QTest::qWait(20);
            clock.advance(std::chrono::minutes(1));
            QVERIFY(!test::waitFor(std::move(pending)));
        }
        // Runs under the real clock. The first attempt already opened one URL, so the test waits
        // for a second.
        auto pending = m_repository->signInViaWebPortal({});
        QVERIFY(QTest::qWaitFor([this] { return m_browser.opened().size() >= 2; }, 5000));
        m_repository->cancelSignIn();
        QVERIFY(!test::waitFor(std::move(pending)));
    }

    void portalThatCannotBeOpened()
    {
        // A browser that cannot open the portal makes the sign-in fail at once.
        m_browser.setCanOpen(false);
        ConsoleLogCapture console;
        QVERIFY(!test::waitFor(m_repository->signInViaWebPortal({})));
        QVERIFY(console.contains(QStringLiteral("Web Portal Auth Error: Could not launch login portal.")));
    }

    void appleSignInGoesThroughThePortal()
    {
        // With issuer=other, sign-in succeeds only when a provider is given, so the Apple result
        // shows that signInWithApple supplies apple.com itself.
        portalScenario(QStringLiteral("issuer=other"));
        ConsoleLogCapture console;
        const auto credential = test::waitFor(m_repository->signInWithApple());
        QVERIFY(console.contains(QStringLiteral("Apple sign in on desktop")));
        QVERIFY(credential);
        QCOMPARE(credential->user.providerId, QStringLiteral("apple.com"));
    }

    void idTokenIsRenewedBeforeItExpires()
    {
        // Installed before sign-in, so the token's expiry and the renewal timer both follow this
        // clock.
        ManualClock clock(QDateTime::currentDateTime());
        ScopedClock useClock(clock);
        portalScenario(QStringLiteral("issuer=apple"));
        QVERIFY(test::waitFor(m_repository->signInViaWebPortal({false, QStringLiteral("apple.com")})));
        const QString first = *test::waitFor(m_auth->getIdToken());
        QCOMPARE(auth::decodeJwtPayload(first).value("firebase").toObject().value("sign_in_provider").toString(),
                 QStringLiteral("apple.com"));
        int changes = 0;
        connect(m_auth.get(), &auth::FirebaseAuth::idTokenChanged, this, [&changes] { ++changes; });

        // The token lasts 3600 s and is renewed five minutes early, at 55 minutes. At 54 minutes
        // nothing has changed yet.
        clock.advance(std::chrono::minutes(54));
        QTest::qWait(50);
        QCOMPARE(changes, 0);
        clock.advance(std::chrono::minutes(1)); // five minutes before expiry
        QVERIFY(QTest::qWaitFor([&changes] { return changes == 1; }, 5000));
        const QString renewed = *test::waitFor(m_auth->getIdToken());
        QVERIFY(renewed != first);
        // The renewed token's expiry is counted from the renewal moment: now plus 3600 s.
        QCOMPARE(m_auth->idTokenExpiresAt(), clock.now().addSecs(3600));

        // Asked for after the renewal point (the timer's turn not yet come), it renews first.
        clock.advance(std::chrono::minutes(56));
        const QString again = *test::waitFor(m_auth->getIdToken());
        QVERIFY(again != renewed);
        // Disconnected before the local counter goes out of scope, so later token changes cannot
        // reach it.
        disconnect(m_auth.get(), &auth::FirebaseAuth::idTokenChanged, this, nullptr);
        // Signs out while the manual clock is still installed.
        test::waitFor(m_repository->signOut());
    }

    void signInAfterSignOutIsNotANewUser()
    {
        portalScenario(QStringLiteral("issuer=google"));
        const auto credential = test::waitFor(m_repository->signInViaWebPortal({}));
        QVERIFY(credential && credential->additionalUserInfo);
        // The cloud process runs for the whole run and already holds this account from an earlier
        // Google-issuer sign-in, so the account is not new.
        QVERIFY(!credential->additionalUserInfo->isNewUser); // the same physician signed in before
    }

    // Settings shipped without a key are refused in their own words, which name the key.
    void apiKeyMissingOrWrong_data()
    {
        QTest::addColumn<QString>("apiKey");
        // An empty key and a wrong key must give the same error code.
        QTest::newRow("missing") << "";
        QTest::newRow("wrong") << "not-the-key";
    }
    void apiKeyMissingOrWrong()
    {
        QFETCH(QString, apiKey);
        FirebaseOptions options = m_settings.firebase;
        options.apiKey = apiKey;
        // A separate client, so only the API key differs from the working settings.
        auth::FirebaseAuth auth(options);
        try {
            // A valid token from the cloud means the key is the only reason the call can be
            // refused.
            test::waitFor(auth.signInWithCredential(auth::AuthCredential::google(m_cloud.providerIdToken())));
            QFAIL("signed in without a valid key");
        } catch (const auth::AuthException &error) {
            QCOMPARE(error.code(), QStringLiteral("invalid-api-key"));
        }
        QVERIFY(!auth.currentUser());
    }
};

// A GUI-less application still runs the event loop that the network, the timers and the loopback
// server need.
QTEST_GUILESS_MAIN(TestFirebaseAuthRepository)
#include "test_firebase_auth_repository.moc"
