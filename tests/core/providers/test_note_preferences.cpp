// The per-user holders over a scripted profile stream and a recording profile writer.

#include "core/models/record_fields.h"
#include "core/providers/auth_providers.h"
#include "core/providers/note_preferences.h"
#include "core/providers/onboarding_completed.h"

#include "coro_wait.h"

#include <QtTest>

#include <stdexcept>

using namespace kelvo;

namespace {

// Exercises the per-user note preference holders, which read from a scripted profile stream and
// save changes through a recording profile writer. ProfileFixture builds a root Scope with three
// overrides: userStreamProvider uses a StreamController, profileWriterProvider uses the fixture's
// own write coroutine, and authRepositoryProvider uses SignedInAuth. Tests push UserModel values
// into profiles and await setters with test::waitFor, then check the recorded writes and the
// values the holders read. Each recorded Write holds a uid and a map of fields, and describe turns
// that map into lines for comparison. Holders are observed before any profile arrives, so they
// stay alive and follow the stream as a screen's listener would keep them.
struct Write
{
    // The document uid that the write targeted.
    QString uid;
    // The fields one setter sent in its single write.
    firestore::Map data;
};

// "key=value" lines of one write, keys sorted.
QStringList describe(const firestore::Map &data)
{
    QStringList lines;
    // Bools print as true or false and everything else goes through toString, so an empty text
    // shows as "key=" with nothing after it, as the rosPref check expects.
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        lines.append(it.key() + QLatin1Char('=')
                     + (it.value().isBool() ? QString::fromLatin1(it.value().toBool() ? "true" : "false")
                                            : it.value().toString()));
    return lines;
}

UserModel profile(UserModelFields fields)
{
    // Profiles default to the uid doc-7, which the write checks expect; the refusal test builds
    // its UserModel directly so that it can keep an empty uid.
    if (fields.uid.isEmpty())
        fields.uid = QStringLiteral("doc-7");
    return UserModel(std::move(fields));
}

// Only currentUser matters here.
class SignedInAuth final : public AuthRepository
{
public:
    // Empty unless a test sets it; onboardingFlag fills it to supply a uid before any profile has
    // arrived.
    std::optional<auth::User> user;

    // Returns an empty subscription, so no auth change ever reaches the scope.
    auth::AuthStateSubscription listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener) override { return {}; }
    std::optional<auth::User> currentUser() const override { return user; }
    // Each sign-in method finishes at once with no credential.
    QCoro::Task<std::optional<auth::UserCredential>> signInWithGoogle() override { co_return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithApple() override { co_return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInViaWebPortal(WebPortalSignIn) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> signOut() override { co_return; }
    void cancelSignIn() override {}
};

// A root scope whose profile stream is `profiles` and whose profile writes are recorded.
class ProfileFixture
{
public:
    // root is declared after profiles, auth, writes and failWrites, so those members are
    // constructed before the Scope and the overrides that capture this.
    ProfileFixture()
        : auth(std::make_shared<SignedInAuth>()),
          root({userStreamProvider.overrideWith([this](Ref &) { return profiles.stream(); }),
                profileWriterProvider.overrideWithValue(ProfileWriter([this](QString uid, firestore::Map data) {
                    // Every profile write the holders make ends up in write below.
                    return write(std::move(uid), std::move(data));
                })),
                authRepositoryProvider.overrideWithValue(std::shared_ptr<AuthRepository>(auth))})
    {
    }

    // The throw happens inside the coroutine, so the awaiting setter receives the runtime_error
    // and nothing is recorded.
    QCoro::Task<> write(QString uid, firestore::Map data)
    {
        // failWrites is read on each call, so a test can switch it on after the profiles are
        // loaded.
        if (failWrites)
            throw std::runtime_error("PERMISSION_DENIED");
        writes.append(Write{uid, data});
        co_return;
    }

    // Keeps a holder observed, as a screen would.
    template<typename H>
    void observe(const H &holder)
    {
        using V = std::decay_t<decltype(root.read(holder))>;
        // The subscription is stored in watches, so the holder stays listened to until the fixture
        // is destroyed.
        watches.push_back(root.listen(holder, [](const V &) {}));
    }

    StreamController<UserModel> profiles;
    std::shared_ptr<SignedInAuth> auth;
    QList<Write> writes;
    bool failWrites = false;
    Scope root;
    // Declared last, so these subscriptions are destroyed before root.
    std::vector<Subscription> watches;
};

} // namespace

// Each private slot is a test, and each *_data slot supplies rows to the test of the same name.
class TestNotePreferences : public QObject
{
    Q_OBJECT

private slots:
    void derivedValues();
    void insertionOrder_data();
    void insertionOrder();
    void locationPairing_data();
    void locationPairing();
    void exampleNotes_data();
    void exampleNotes();
    void sectionAndOrderSetters();
    void settersRefuseWithoutSignedInUser_data();
    void settersRefuseWithoutSignedInUser();
    void onboardingFlag();
    void failedWriteKeepsTheValue();
    void failedOnboardingWriteKeepsTheFlagUntilTheNextProfile();
    void setterWaitsForTheFirstProfile();
    void noFallbackToDefaultsWhileReloading();
    void noFallbackToDefaultsWhileANewProfileHolderLoads();
};

void TestNotePreferences::derivedValues()
{
    ProfileFixture f;
    f.observe(prelimPrefProvider);
    f.observe(historyPrefProvider);
    f.observe(modelNameProvider);
    f.observe(locationProvider);
    f.observe(exampleNotesPrefProvider);
    // Before any profile: the defaults.
    QCOMPARE(f.root.read(prelimPrefProvider), QStringLiteral("..prelim"));
    // history defaults to an empty text.
    QCOMPARE(f.root.read(historyPrefProvider), QString());
    QCOMPARE(f.root.read(modelNameProvider), QStringLiteral("gemini-3.8-flash"));
    QCOMPARE(f.root.read(locationProvider), Locations::us);

    // The profile's values replace the defaults as soon as add returns, with no event-loop turn in
    // between.
    f.profiles.add(profile({.prelimPref = QStringLiteral(".edprelim"), .historyPref = QString(),
                            .exampleNotes = QStringList{"note one"}, .modelName = QStringLiteral("gemini-2.5-flash"),
                            .location = Locations::canada}));
    QCOMPARE(f.root.read(prelimPrefProvider), QStringLiteral(".edprelim"));
    QCOMPARE(f.root.read(historyPrefProvider), QString());
    QCOMPARE(f.root.read(exampleNotesPrefProvider), QStringList{"note one"});
    QCOMPARE(f.root.read(modelNameProvider), QStringLiteral("gemini-2.5-flash"));
    QCOMPARE(f.root.read(locationProvider), Locations::canada);

    // Signed out: the empty user's defaults.
    f.profiles.add(UserModel::empty());
    // An empty profile brings each holder back to the defaults it had before any profile.
    QCOMPARE(f.root.read(prelimPrefProvider), QStringLiteral("..prelim"));
    QCOMPARE(f.root.read(modelNameProvider), QStringLiteral("gemini-3.8-flash"));
    QCOMPARE(f.root.read(locationProvider), Locations::us);
}

void TestNotePreferences::insertionOrder_data()
{
    QTest::addColumn<std::optional<QStringList>>("stored");
    QTest::addColumn<std::optional<QString>>("prelim");
    QTest::addColumn<QStringList>("expected");

    // A missing stored order and an empty one both read as the default.
    QTest::newRow("absent: the default") << std::optional<QStringList>() << std::optional<QString>()
                                         << defaultNoteInsertionOrder();
    QTest::newRow("empty: the default") << std::optional<QStringList>(QStringList()) << std::optional<QString>()
                                        << defaultNoteInsertionOrder();
    // The prelim token becomes a "text: " entry that carries the profile's prelimPref, here .mine.
    QTest::newRow("prelim reads as the profile's text")
        << std::optional<QStringList>(QStringList{"prelim", "ros"}) << std::optional<QString>(".mine")
        << QStringList{"text: .mine", "ros"};
    // Without a prelimPref, the replacement carries the default ..prelim text.
    QTest::newRow("prelim without a prelimPref")
        << std::optional<QStringList>(QStringList{"prelim", "ros"}) << std::optional<QString>()
        << QStringList{"text: ..prelim", "ros"};
    // Tokens the reader does not replace, including one already in text: form, pass through
    // unchanged and in their order.
    QTest::newRow("unknown tokens stay in place")
        << std::optional<QStringList>(QStringList{"history", "F5", "text:.x", "enter"}) << std::optional<QString>()
        << QStringList{"history", "F5", "text:.x", "enter"};
}

void TestNotePreferences::insertionOrder()
{
    QFETCH(std::optional<QStringList>, stored);
    QFETCH(std::optional<QString>, prelim);
    QFETCH(QStringList, expected);
    // Pins the default order at thirteen entries, so any change to its length shows up here.
    QCOMPARE(defaultNoteInsertionOrder().size(), 13);

    ProfileFixture f;
    f.observe(noteInsertionOrderPrefProvider);
    // Before any profile, the order is the default.
    QCOMPARE(f.root.read(noteInsertionOrderPrefProvider), defaultNoteInsertionOrder());
    f.profiles.add(profile({.prelimPref = prelim, .noteInsertionOrder = stored}));
    QCOMPARE(f.root.read(noteInsertionOrderPrefProvider), expected);
}

void TestNotePreferences::locationPairing_data()
{
    QTest::addColumn<Locations>("stored");
    QTest::addColumn<Locations>("chosen");
    QTest::addColumn<QStringList>("written"); // empty: no write

    // Choosing the location already stored sends no write at all.
    QTest::newRow("the same location writes nothing") << Locations::us << Locations::us << QStringList();
    // A change writes location and modelName together in one map; each row gives the location's
    // stored text and the model paired with it.
    QTest::newRow("eu") << Locations::us << Locations::eu
                        << QStringList{"location=eu", "modelName=gemini-3.8-flash"};
    QTest::newRow("canada") << Locations::us << Locations::canada
                            << QStringList{"location=northamerica-northeast1", "modelName=gemini-3.5-flash"};
    QTest::newRow("other") << Locations::canada << Locations::other
                           << QStringList{"location=global", "modelName=gemini-3.8-flash"};
    QTest::newRow("back to us") << Locations::canada << Locations::us
                                << QStringList{"location=us", "modelName=gemini-3.8-flash"};
}

void TestNotePreferences::locationPairing()
{
    QFETCH(Locations, stored);
    QFETCH(Locations, chosen);
    QFETCH(QStringList, written);

    ProfileFixture f;
    f.observe(locationProvider);
    f.profiles.add(profile({.location = stored}));
    // waitFor runs the setter's coroutine to completion before the writes are checked.
    test::waitFor(f.root.notifier(locationProvider).setLocation(chosen));
    if (written.isEmpty()) {
        QCOMPARE(f.writes.size(), 0);
    } else {
        QCOMPARE(f.writes.size(), 1); // one merge
        // The write goes to the profile's uid, doc-7 from profile().
        QCOMPARE(f.writes[0].uid, QStringLiteral("doc-7"));
        QCOMPARE(describe(f.writes[0].data), written);
    }
    // After a successful write, the holder reports the chosen location even though no new profile
    // has come through the stream.
    QCOMPARE(f.root.read(locationProvider), chosen);
}

void TestNotePreferences::exampleNotes_data()
{
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Index 2 on an empty list adds the text as the only note.
    QTest::newRow("index 2 on an empty list becomes the first note")
        << QStringList() << 2 << "third" << QStringList{"third"};
    // Text made only of whitespace deletes the note at that index, so a, b becomes b.
    QTest::newRow("blanks remove the note") << QStringList{"a", "b"} << 0 << "  \n " << QStringList{"b"};
    // Replacement text is kept exactly as typed, with its spaces and newline.
    QTest::newRow("replace keeps the others and the blanks typed")
        << QStringList{"a", "b", "c"} << 1 << "  new \n" << QStringList{"a", "  new \n", "c"};
    // Stored whitespace-only notes are dropped when writing, so three notes become two.
    QTest::newRow("blank stored entries are dropped") << QStringList{"a", " ", "c"} << 0 << "x"
                                                      << QStringList{"x", "c"};
}

void TestNotePreferences::exampleNotes()
{
    QFETCH(QStringList, notes);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    ProfileFixture f;
    f.observe(exampleNotesPrefProvider);
    f.profiles.add(profile({.exampleNotes = notes}));
    test::waitFor(f.root.notifier(exampleNotesPrefProvider).setNote(index, text));
    QCOMPARE(f.writes.size(), 1);
    // The written field is the whole list in record_fields' list form, not only the changed note.
    QCOMPARE(f.writes[0].data.value(QStringLiteral("exampleNotes")), record_fields::textListValue(expected));
    QCOMPARE(f.root.read(exampleNotesPrefProvider), expected);

    // An index the editor does not have loses nothing.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             test::waitFor(f.root.notifier(exampleNotesPrefProvider).setNote(3, QStringLiteral("x"))));
    // The throwing call left the count at one, so no write was sent.
    QCOMPARE(f.writes.size(), 1);
}

void TestNotePreferences::sectionAndOrderSetters()
{
    ProfileFixture f;
    f.observe(rosPrefProvider);
    f.observe(noteInsertionOrderPrefProvider);
    f.observe(modelNameProvider);
    f.profiles.add(profile({.rosPref = QStringLiteral("old"), .noteInsertionOrder = QStringList{"ros"}}));

    // An empty text is written as an empty field, not removed.
    test::waitFor(f.root.notifier(rosPrefProvider).setString(QString()));
    QCOMPARE(describe(f.writes.last().data), QStringList{"rosPref="});
    QCOMPARE(f.root.read(rosPrefProvider), QString());

    test::waitFor(f.root.notifier(modelNameProvider).setString(QStringLiteral("gemini-3.1-pro-preview")));
    QCOMPARE(describe(f.writes.last().data), QStringList{"modelName=gemini-3.1-pro-preview"});
    QCOMPARE(f.root.read(modelNameProvider), QStringLiteral("gemini-3.1-pro-preview"));

    // resetToDefault writes the full default list as the field's value.
    test::waitFor(f.root.notifier(noteInsertionOrderPrefProvider).resetToDefault());
    QCOMPARE(f.writes.last().data.value(QStringLiteral("noteInsertionOrder")),
             record_fields::textListValue(defaultNoteInsertionOrder()));
    QCOMPARE(f.root.read(noteInsertionOrderPrefProvider), defaultNoteInsertionOrder());
    // Three setters gave three writes, and every one targets doc-7.
    QCOMPARE(f.writes.size(), 3);
    for (const Write &write : f.writes)
        QCOMPARE(write.uid, QStringLiteral("doc-7"));
}

void TestNotePreferences::settersRefuseWithoutSignedInUser_data()
{
    QTest::addColumn<QString>("uid");
    // Both the uid "null" and an empty uid make every profile setter throw ProfileWriteRefused.
    QTest::newRow("the empty user") << "null";
    QTest::newRow("an empty uid") << "";
}

void TestNotePreferences::settersRefuseWithoutSignedInUser()
{
    QFETCH(QString, uid);
    ProfileFixture f;
    f.observe(historyPrefProvider);
    f.observe(exampleNotesPrefProvider);
    f.observe(noteInsertionOrderPrefProvider);
    f.observe(modelNameProvider);
    f.observe(locationProvider);
    f.observe(onBoardingCompletedProvider);
    // Starts from the empty user's fields and swaps only the uid.
    UserModelFields fields = UserModel::empty().fields();
    fields.uid = uid;
    f.profiles.add(UserModel(fields));

    Scope &root = f.root;
    // Each refused setter throws before anything reaches the writer.
    QVERIFY_THROWS_EXCEPTION(ProfileWriteRefused, test::waitFor(root.notifier(historyPrefProvider).setString("h")));
    QVERIFY_THROWS_EXCEPTION(ProfileWriteRefused, test::waitFor(root.notifier(exampleNotesPrefProvider).setNote(0, "n")));
    QVERIFY_THROWS_EXCEPTION(ProfileWriteRefused,
                             test::waitFor(root.notifier(noteInsertionOrderPrefProvider).setOrder({"ros"})));
    QVERIFY_THROWS_EXCEPTION(ProfileWriteRefused, test::waitFor(root.notifier(modelNameProvider).setString("m")));
    QVERIFY_THROWS_EXCEPTION(ProfileWriteRefused,
                             test::waitFor(root.notifier(locationProvider).setLocation(Locations::canada)));
    // The flag changes in memory only.
    test::waitFor(root.notifier(onBoardingCompletedProvider).set(true));

    // No write was recorded, and each refused holder still reads its default.
    QCOMPARE(f.writes.size(), 0);
    QCOMPARE(root.read(historyPrefProvider), QString());
    QCOMPARE(root.read(exampleNotesPrefProvider), QStringList());
    QCOMPARE(root.read(noteInsertionOrderPrefProvider), defaultNoteInsertionOrder());
    QCOMPARE(root.read(modelNameProvider), QStringLiteral("gemini-3.8-flash"));
    QCOMPARE(root.read(locationProvider), Locations::us);
    // Only the onboarding flag took the new value.
    QCOMPARE(root.read(onBoardingCompletedProvider), true);
}

void TestNotePreferences::onboardingFlag()
{
    ProfileFixture f;
    f.observe(onBoardingCompletedProvider);
    // Before any profile or setter call, the flag is false.
    QCOMPARE(f.root.read(onBoardingCompletedProvider), false);

    // No profile value yet: the signed-in user's uid.
    auth::User signedIn;
    signedIn.uid = QStringLiteral("auth-uid");
    // With no profile yet, the signed-in user's uid is used for the write.
    f.auth->user = signedIn;
    test::waitFor(f.root.notifier(onBoardingCompletedProvider).set(true));
    QCOMPARE(f.writes.size(), 1);
    QCOMPARE(f.writes[0].uid, QStringLiteral("auth-uid"));
    QCOMPARE(describe(f.writes[0].data), QStringList{"onBoardingCompleted=true"});
    QCOMPARE(f.root.read(onBoardingCompletedProvider), true);

    // A profile value wins, and its flag replaces the one set.
    f.profiles.add(profile({.onBoardingCompleted = true}));
    // Once a profile is present, its uid doc-7 is used instead of the auth uid.
    test::waitFor(f.root.notifier(onBoardingCompletedProvider).set(false));
    QCOMPARE(f.writes.size(), 2);
    QCOMPARE(f.writes[1].uid, QStringLiteral("doc-7"));
    QCOMPARE(describe(f.writes[1].data), QStringList{"onBoardingCompleted=false"});
    f.profiles.add(profile({.onBoardingCompleted = false}));
    // The flag read follows the latest profile, which here agrees with the value that was set.
    QCOMPARE(f.root.read(onBoardingCompletedProvider), false);
}

void TestNotePreferences::failedWriteKeepsTheValue()
{
    ProfileFixture f;
    f.observe(physicalExamPrefProvider);
    f.observe(locationProvider);
    f.profiles.add(profile({.physicalExamPref = QStringLiteral("kept"), .location = Locations::eu}));
    // From here on every write throws, so each setter's awaited task fails.
    f.failWrites = true;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             test::waitFor(f.root.notifier(physicalExamPrefProvider).setString("lost")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             test::waitFor(f.root.notifier(locationProvider).setLocation(Locations::canada)));
    // Neither holder took the failed value; both still read what the profile holds.
    QCOMPARE(f.root.read(physicalExamPrefProvider), QStringLiteral("kept"));
    QCOMPARE(f.root.read(locationProvider), Locations::eu);
}

// The onboarding flag is set at once, before its write: a failed write fails the setter, and the
// flag keeps its new value until the next profile value replaces it.
void TestNotePreferences::failedOnboardingWriteKeepsTheFlagUntilTheNextProfile()
{
    ProfileFixture f;
    f.observe(onBoardingCompletedProvider);
    f.profiles.add(profile({.onBoardingCompleted = true}));
    QCOMPARE(f.root.read(onBoardingCompletedProvider), true);

    f.failWrites = true;
    // The setter fails, yet the flag has already moved to false and no write was recorded.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::waitFor(f.root.notifier(onBoardingCompletedProvider).set(false)));
    QCOMPARE(f.writes.size(), 0);
    QCOMPARE(f.root.read(onBoardingCompletedProvider), false);
    test::settle();
    // Even after test::settle, the flag stays false because no new profile has replaced it.
    QCOMPARE(f.root.read(onBoardingCompletedProvider), false);

    // The next profile value (another change of the document) carries the stored flag.
    f.profiles.add(profile({.firstName = QStringLiteral("Alex"), .onBoardingCompleted = true}));
    // The next profile's stored true replaces the in-memory false.
    QCOMPARE(f.root.read(onBoardingCompletedProvider), true);
}

void TestNotePreferences::setterWaitsForTheFirstProfile()
{
    ProfileFixture f;
    f.observe(proceduresPrefProvider);
    bool done = false;
    std::exception_ptr failure;
    // run records completion and any exception, so the test can check both after the coroutine
    // ends.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await f.root.notifier(proceduresPrefProvider).setString(QStringLiteral("brief"));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    // Keeping the task in pending keeps the started setter alive while it waits.
    QCoro::Task<> pending = run();
    QCoreApplication::processEvents();
    // After an event-loop turn the setter is still waiting, because no profile has arrived to
    // write to.
    QVERIFY(!done);
    QCOMPARE(f.writes.size(), 0);

    // The first profile, with default fields, lets the waiting setter go on.
    f.profiles.add(profile({}));
    // QTRY_VERIFY keeps running the event loop until the resumed coroutine sets done, or until it
    // times out.
    QTRY_VERIFY(done);
    QVERIFY(!failure);
    QCOMPARE(f.writes.size(), 1);
    QCOMPARE(f.writes[0].uid, QStringLiteral("doc-7"));
    QCOMPARE(f.root.read(proceduresPrefProvider), QStringLiteral("brief"));
}

// An Insert Note pressed while the profile changes or reloads types the physician's own
// sequence, never the default one.
void TestNotePreferences::noFallbackToDefaultsWhileReloading()
{
    ProfileFixture f;
    const QStringList own = {"text: .ed", "history", "enter"};
    QList<QStringList> seen;
    Subscription watch = f.root.listen(
        noteInsertionOrderPrefProvider, [&](const QStringList &order) { seen.append(order); }, false);
    QStringList history;
    Subscription historyWatch =
        f.root.listen(historyPrefProvider, [&](const QString &text) { history.append(text); }, false);

    f.profiles.add(profile({.historyPref = QStringLiteral("mine"), .noteInsertionOrder = own}));
    QCOMPARE(f.root.read(noteInsertionOrderPrefProvider), own); // at once, no event-loop turn

    // Another field of the document changes: the holders rebuild from the new value at once.
    f.profiles.add(profile({.historyPref = QStringLiteral("mine"), .modelName = QStringLiteral("m"),
                            .noteInsertionOrder = own}));
    // The same order on a changed document does not call the listener again, as the final seen
    // check confirms.
    QCOMPARE(f.root.read(noteInsertionOrderPrefProvider), own);

    // The profile stream is opened again (a new listen): the previous value stays meanwhile.
    f.root.invalidate(userStreamProvider);
    // The stream reports that it is refreshing while its previous value is still held.
    QVERIFY(f.root.read(userStreamProvider).isRefreshing());
    QCOMPARE(f.root.read(noteInsertionOrderPrefProvider), own);
    QCOMPARE(f.root.read(historyPrefProvider), QStringLiteral("mine"));
    // Even after an event-loop turn, with no new profile, the previous order is kept.
    QCoreApplication::processEvents();
    QCOMPARE(f.root.read(noteInsertionOrderPrefProvider), own);

    // One entry each means the reload never passed through the defaults.
    QCOMPARE(seen, QList<QStringList>{own});
    QCOMPARE(history, QStringList{"mine"});
}

// A profile holder made anew holds no value until its stream delivers one, unlike a reloading one:
// the preference built from it meanwhile keeps the physician's own value. (Here a page's nested
// scope starts to supply its own profile stream under a page-scoped preference that was built
// from the root's profile.)
void TestNotePreferences::noFallbackToDefaultsWhileANewProfileHolderLoads()
{
    ProfileFixture f;
    // The preference is scoped to page, so page builds its own instance of it while still reading
    // the root's profile stream.
    Scope page(f.root, {noteInsertionOrderPrefProvider.scoped()});
    QList<QStringList> seen;
    Subscription watch = page.listen(
        noteInsertionOrderPrefProvider, [&](const QStringList &order) { seen.append(order); }, false);
    const QStringList own = {"text: .ed", "history", "enter"};
    f.profiles.add(profile({.noteInsertionOrder = own}));
    QCOMPARE(page.read(noteInsertionOrderPrefProvider), own);

    StreamController<UserModel> pageProfiles;
    // Only the page's profile stream changes, and pageProfiles has no value yet.
    page.updateOverrides({userStreamProvider.overrideWith([&pageProfiles](Ref &) { return pageProfiles.stream(); })});
    // The next change makes the preference watch the page's own profile holder, still empty.
    f.profiles.add(profile({.modelName = QStringLiteral("m"), .noteInsertionOrder = own}));
    // The page's own profile holder has no value.
    QVERIFY(!page.read(userStreamProvider).hasValue());
    // Meanwhile the preference keeps own, both at once and after test::settle.
    QCOMPARE(page.read(noteInsertionOrderPrefProvider), own);
    test::settle();
    QCOMPARE(page.read(noteInsertionOrderPrefProvider), own);

    const QStringList other = {"history", "tab"};
    // Once the page's stream delivers a profile, the preference follows it.
    pageProfiles.add(profile({.noteInsertionOrder = other}));
    QCOMPARE(page.read(noteInsertionOrderPrefProvider), other);
    // The listener saw own and then other, and never the default order.
    QCOMPARE(seen, (QList<QStringList>{own, other}));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestNotePreferences)
#include "test_note_preferences.moc"
