// The request service end to end against the stand-in central server: logins in both
// dialects, commands, logout, sessions and their limits, idle expiry, the transparent new
// login after a broken connection, the WSDL cache, faults and their statuses.
#include "serviceFixture.h"

#include "messages/ztInfoLog.h"
#include "platform/ztTickCount.h"
#include "util/ztWSDL.h"
#include "ztxmlint/xmlSession.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST_F(ServiceTest, SoapLoginCommandAndLogout) {
    startServer(1);
    const Answer login = run(soapLogin());
    ASSERT_TRUE(
        login.has("<LoginResponse xmlns=\"http://ztxmlint.tarvel.example/webservices/\"><session>"))
        << login.text;
    const std::string session = sessionOf(login.text);
    ASSERT_EQ(session.size(), 20u);

    const Answer zones =
        run(soap("<GetDNSZones><session>" + session + "</session><limit>2</limit></GetDNSZones>"));
    EXPECT_TRUE(
        zones.has("<GetDNSZonesResponse xmlns=\"http://ztxmlint.tarvel.example/webservices/\">"))
        << zones.text;
    EXPECT_TRUE(zones.has("<totalResults>")) << zones.text;
    EXPECT_EQ(zones.status, 200);

    const Answer hello = run(soap("<hello><session>" + session + "</session></hello>"));
    EXPECT_TRUE(hello.has("<soap:Body></soap:Body>") || hello.has("<soap:Body />")) << hello.text;

    const Answer logout = run(soap("<Logout><session>" + session + "</session></Logout>"));
    EXPECT_TRUE(logout.has("<LogoutResponse")) << logout.text;
    EXPECT_EQ(itsManager.getSessionCount(), 0u);
    const Answer after = run(soap("<GetDNSZones><session>" + session + "</session></GetDNSZones>"));
    EXPECT_TRUE(after.has("<errorcode>5003</errorcode>")) << after.text;
}

// A SOAP answer is printed while it is read; asked for indented, it must be the same text
// with line breaks and indentation between its elements only, each answer element two levels
// down (envelope, body) and in the service's namespace.
TEST_F(ServiceTest, SoapAnswersIndentedAreThePlainOnesWithIndentation) {
    startServer(15);
    const std::string session = sessionOf(run(soapLogin()).text);
    ASSERT_EQ(session.size(), 20u);
    const std::string request =
        soap("<GetDNSZones><session>" + session + "</session><limit>2</limit></GetDNSZones>");
    xmlRequestContext context;
    const Answer plain = run(request, context);
    const Answer indented = run(request, context, {{"pretty", "1"}});
    ASSERT_EQ(plain.status, 200) << plain.text;
    EXPECT_TRUE(indented.has("\n  <soap:Body>\n    <GetDNSZonesResponse xmlns=\"http://"
                             "ztxmlint.tarvel.example/webservices/\">\n      <dnsZones>"))
        << indented.text;
    EXPECT_TRUE(indented.has("\n    </GetDNSZonesResponse>\n  </soap:Body>\n</soap:Envelope>"))
        << indented.text;
    std::string unindented;
    for (size_t i = 0; i < indented.text.size(); ++i) {
        if (indented.text[i] != '\n') {
            unindented += indented.text[i];
            continue;
        }
        while (i + 1 < indented.text.size() && indented.text[i + 1] == ' ')
            ++i;
    }
    EXPECT_EQ(unindented, plain.text);
}

TEST_F(ServiceTest, JsonRpcLoginCommandAndLogout) {
    startServer(2);
    const Answer login = run(jsonLogin());
    ASSERT_EQ(login.status, 200) << login.text;
    ASSERT_TRUE(login.has(R"({"jsonrpc":"2.0","result":{"session":")")) << login.text;
    const std::string session = sessionOf(login.text);

    const Answer users = run(json("GetUsers", R"({"session":")" + session + R"("})"));
    EXPECT_EQ(users.status, 200);
    EXPECT_TRUE(users.has("\"result\":{")) << users.text;
    EXPECT_TRUE(users.has("administrator")) << users.text;
    EXPECT_TRUE(users.has("\"id\":7}")) << users.text;

    const Answer alive = run(json("session", R"({"session":")" + session + R"("})"));
    EXPECT_TRUE(alive.has(session)) << alive.text;
    const Answer hello = run(json("hello", R"({"session":")" + session + R"("})", "null"));
    EXPECT_EQ(hello.text, R"({"jsonrpc":"2.0","id":null})");

    EXPECT_EQ(run(json("logout", R"({"session":")" + session + R"("})")).status, 200);
    const Answer gone = run(json("session", R"({"session":")" + session + R"("})"));
    EXPECT_TRUE(gone.has(R"("session":"")")) << gone.text;
}

TEST_F(ServiceTest, ServerFaultsCarryTheirStatuses) {
    startServer(3);
    struct Row {
        const char* name;
        std::string request;
        int status;
        const char* part;
    };
    const Row rows[] = {
        {"wrong password", jsonLogin("administrator", "nope"), 401, "\"code\":16394"},
        {"wrong password as forbidden",
         jsonLogin("administrator", "nope", R"(,"unauthorizedAsForbidden":true)"), 403,
         "\"code\":16394"},
        {"soap is always 200", soapLogin("administrator", "nope"), 200,
         "<errorcode>16394</errorcode>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Answer answer = run(row.request);
        EXPECT_EQ(answer.status, row.status) << answer.text;
        EXPECT_TRUE(answer.has(row.part)) << answer.text;
    }
    const std::string session = login();
    const Answer unknown = run(json("NoSuchCommand", R"({"session":")" + session + R"("})"));
    EXPECT_EQ(unknown.status, 400) << unknown.text;
    EXPECT_TRUE(unknown.has("\"error\":{\"code\":")) << unknown.text;
}

TEST_F(ServiceTest, TwentyFiveSessionsPerUserAndAuthenticationKind) {
    startServer(4);
    for (int i = 0; i < xmlSessionManager::maxSessionsPerUser; ++i)
        ASSERT_EQ(sessionOf(run(jsonLogin(i % 2 ? "Administrator" : "administrator")).text).size(),
                  20u)
            << i;
    const Answer refused = run(jsonLogin());
    EXPECT_EQ(refused.status, 400) << refused.text;
    EXPECT_TRUE(refused.has("\"code\":1030")) << refused.text;
    EXPECT_TRUE(refused.has("Too many open connections for user")) << refused.text;
    // Another authentication kind counts on its own.
    EXPECT_EQ(
        itsManager.addSession(itsAddress, 1231, "administrator", "demo", 1, false, false).size(),
        20u);
}

TEST_F(ServiceTest, IdleSessionsExpireWithTheTimeout) {
    startServer(5);
    itsManager.setSessionTimeout(0); // taken as 1 second
    const std::string session = login();
    EXPECT_TRUE(itsManager.isSessionAlive(session));
    // Move the clock on instead of waiting: 1999 ms idle is still within one second.
    zt::platform::setTickCountOffset(1500);
    EXPECT_TRUE(itsManager.isSessionAlive(session)); // restarts the idle time
    zt::platform::setTickCountOffset(1500 + 2100);
    const Answer hello = run(json("hello", R"({"session":")" + session + R"("})"));
    zt::platform::setTickCountOffset(0);
    EXPECT_EQ(hello.status, 400) << hello.text;
    EXPECT_TRUE(hello.has("\"code\":5003")) << hello.text;
}

TEST_F(ServiceTest, BrokenConnectionIsLoggedInAgainUnnoticed) {
    startServer(6);
    const std::string session = login();
    itsServer->dropConnections();
    const Answer users = run(json("GetUsers", R"({"session":")" + session + R"("})"));
    EXPECT_EQ(users.status, 200) << users.text;
    EXPECT_TRUE(users.has("administrator")) << users.text;
}

TEST_F(ServiceTest, ConnectionsThatBreakAgainAfterAReloginAreGivenTheSecondOne) {
    startServer(14);
    // The server goes away, and then the first new connection breaks again: at its Login
    // (the new login fails), or at the request sent again on it (the request fails once
    // more). Either way the second new login carries the request.
    const struct {
        uint32_t packet;
        const char* what;
    } cases[] = {{2, "at the Login"}, {3, "at the request sent again"}};
    uint32_t accepted = 0;
    for (const auto& breaking : cases) {
        SCOPED_TRACE(breaking.what);
        const std::string session = login();
        itsServer->state().setDropOnceAfterPackets(breaking.packet);
        itsServer->dropConnections();
        const Answer users = run(json("GetUsers", R"({"session":")" + session + R"("})"));
        EXPECT_EQ(users.status, 200) << users.text;
        EXPECT_TRUE(users.has("administrator")) << users.text;
        // The session lives on: logged in again, not given up.
        EXPECT_TRUE(itsManager.isSessionAlive(session));
        // The first login, the connection that broke, the second new login.
        EXPECT_EQ(itsServer->acceptedCount() - accepted, 3u);
        accepted = itsServer->acceptedCount();
    }
}

TEST_F(ServiceTest, WsdlIsFetchedOncePerReference) {
    startServer(7);
    login();
    std::string reference;
    const std::shared_ptr<const ztWSDL> first = itsManager.getCachedWSDL(&reference);
    ASSERT_TRUE(first);
    EXPECT_EQ(reference, "demo - ztcentral - 1036");
    login();
    EXPECT_EQ(itsManager.getCachedWSDL().get(), first.get());
    ztCentralFaults::Identity identity;
    identity.textI = "changed";
    itsServer->setIdentity(identity);
    login();
    const std::shared_ptr<const ztWSDL> second = itsManager.getCachedWSDL(&reference);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(reference, "changed - ztcentral - 1036");
    std::string canonical;
    EXPECT_TRUE(second->getCommandName("getdnszones", canonical));
    EXPECT_EQ(canonical, "GetDNSZones");
}

TEST_F(ServiceTest, PreLoginWithTheServerDown) {
    startServer(8);
    itsManager.setDefaultServer("127.0.4.250"); // nothing listens there
    const Answer answer = run(json("web_getPreLoginInfo", "{}"));
    EXPECT_EQ(answer.status, 200) << answer.text;
    EXPECT_TRUE(answer.has(R"("signInOptions":{"form":"")")) << answer.text;
    EXPECT_TRUE(answer.has(R"("centralServer":"127.0.4.250")")) << answer.text;
    EXPECT_TRUE(answer.has(R"("centralServerFixed":false)")) << answer.text;
    EXPECT_TRUE(answer.has(R"("ssoEnabled":false)")) << answer.text;
    EXPECT_TRUE(answer.has(R"("version":"10.3.6")")) << answer.text;
}

TEST_F(ServiceTest, PreLoginFromTheServer) {
    startServer(9);
    const Answer answer = run(json("web_getPreLoginInfo", "{}"));
    EXPECT_EQ(answer.status, 200) << answer.text;
    EXPECT_TRUE(answer.has("\"signInOptions\"")) << answer.text;
    EXPECT_TRUE(answer.has(R"("centralServer":"127.0.4.9")")) << answer.text;
}

TEST_F(ServiceTest, MultiReferencesAndPrefixesReachTheServer) {
    startServer(10);
    const std::string session = login();
    const Answer answer = run(soap("<m:GetUsers xmlns:m=\"urn:x\"><m:session href=\"#s\" />"
                                   "<m:filter href=\"#f\" /></m:GetUsers>"
                                   "<multiRef id=\"s\">" +
                                       session + "</multiRef><multiRef id=\"f\">alice</multiRef>",
                                   "env"));
    EXPECT_TRUE(answer.has("<env:Envelope xmlns:env=")) << answer.text;
    EXPECT_TRUE(answer.has("<totalResults>1</totalResults>")) << answer.text;
    EXPECT_TRUE(answer.has("alice")) << answer.text;
}

// 32 threads share 4 sessions while the server keeps dropping every connection: every
// answer must be the answer to its own request, and none may be lost.
TEST_F(ServiceTest, ThreadsShareSessionsWhileConnectionsDrop) {
    startServer(11);
    constexpr int kThreads = 32;
    constexpr int kSessions = 4;
    constexpr int kRounds = 40;
    std::vector<std::string> sessions;
    const uint64_t loginStart = zt::platform::monotonicMillis();
    for (int s = 0; s < kSessions; ++s)
        sessions.push_back(login());
    // A new login (a key exchange and two round trips) must fit between two drops, however
    // slow this build runs (sanitizers); every request still meets several drops.
    const uint64_t loginMillis = (zt::platform::monotonicMillis() - loginStart) / kSessions;
    const uint32_t dropEvery = static_cast<uint32_t>(std::max<uint64_t>(120, 8 * loginMillis));
    for (int t = 0; t < kThreads; ++t) {
        xmlRequestContext context;
        const Answer added = run(json("AddFolder", R"({"session":")" + sessions[0] +
                                                       R"(","folder":{"name":"stress-)" +
                                                       std::to_string(t) + R"("}})"),
                                 context);
        ASSERT_EQ(added.status, 200) << added.text;
    }
    std::atomic<bool> done{false};
    std::thread dropper([&] {
        for (int i = 0; i < 5 && !done.load(); ++i) {
            zt::platform::sleepMillis(dropEvery);
            itsServer->dropConnections();
        }
    });
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    std::mutex failureMutex;
    std::vector<std::string> failureTexts;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            const std::string& session = sessions[t % kSessions];
            const std::string name = "stress-" + std::to_string(t);
            for (int round = 0; round < kRounds; ++round) {
                xmlRequestContext context;
                const Answer answer = run(
                    json("GetFolder",
                         R"({"session":")" + session + R"(","folderRef":"{#22-)" + name + R"(}"})",
                         std::to_string(t * 1000 + round)),
                    context);
                if (answer.status != 200) {
                    ++failures;
                    std::lock_guard lock(failureMutex);
                    failureTexts.push_back(answer.text);
                } else if (!answer.has("\"" + name + "\"") ||
                           !answer.has("\"id\":" + std::to_string(t * 1000 + round) + "}"))
                    ++mismatches;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    done = true;
    dropper.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(failures.load(), 0) << (failureTexts.empty() ? "" : failureTexts.front());
}

} // namespace

namespace {

// The server may talk back on a logged-in connection: its Message is answered and has no
// other effect.
TEST_F(ServiceTest, MessagesFromTheServerAreAnswered) {
    startServer(12);
    const std::string session = login();
    EXPECT_EQ(itsServer->sendMessage("maintenance at noon", 5000), 1u);
    const Answer users = run(json("GetUsers", R"({"session":")" + session + R"("})"));
    EXPECT_EQ(users.status, 200) << users.text;
}

} // namespace

namespace {

// Passwords never reach a log line, whatever the level and whether the login succeeds.
TEST_F(ServiceTest, PasswordsNeverReachTheLog) {
    startServer(13, [](ztCentralServer::Settings& ioSettings) {
        ioSettings.itsUsers = {{"carol", "Secret-Pa55-word"}};
    });
    ztLogConfig verbose;
    verbose.threshold = 7;
    ztLogSetConfig(verbose);
    testing::internal::CaptureStderr();
    const Answer good = run(jsonLogin("carol", "Secret-Pa55-word"));
    const Answer bad = run(jsonLogin("carol", "Wrong-Pa55-word"));
    itsServer->dropConnections();
    run(json("GetUsers", R"({"session":")" + sessionOf(good.text) + R"("})"));
    const std::string log = testing::internal::GetCapturedStderr();
    ztLogSetConfig(ztLogConfig{});
    EXPECT_EQ(good.status, 200) << good.text;
    EXPECT_EQ(bad.status, 401) << bad.text;
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("Pa55"), std::string::npos) << log;
}

} // namespace
