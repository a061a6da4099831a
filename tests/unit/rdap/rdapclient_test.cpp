// SPDX-License-Identifier: MIT
#include "engine/rdap/rdapclient.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "engine/batch/rowquery.h"
#include "tests/support/deadport.h"
#include "tests/support/fakerdapserver.h"
#include "tests/support/scratchdir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kHost = "rdap.registry.test";

RdapRequest UrlRequest(std::string url) {
    RdapRequest request;
    request.url = std::move(url);
    return request;
}

class RdapClientTest : public ::testing::Test {
protected:
    RdapClientOptions Options() const {
        RdapClientOptions options;
        options.connectTo = server.OverridesFor({kHost, "rdap.other.test"});
        options.caFile = server.caFile();
        options.totalTimeoutMs = 10'000;
        return options;
    }
    static std::string Url(const std::string& path) {
        return std::string("https://") + kHost + path;
    }
    static RdapRequest Request(const std::string& path) { return UrlRequest(Url(path)); }

    FakeRdapServer server{{kHost}};
};

TEST_F(RdapClientTest, GetsTheAnswerWithTheNameKeptForTlsAndHost) {
    server.SetReply("/rdap/domain/example.test",
                    FakeRdapReply::Json(200, R"({"objectClassName":"domain"})")
                        .WithHeader("ETag", "\"abc\"")
                        .WithHeader("Last-Modified", "Thu, 06 Nov 2025 23:00:01 GMT"));
    RdapClient client(Options());
    const RdapHttpResult result = client.Get(Request("/rdap/domain/example.test"));
    ASSERT_EQ(result.failure, RdapFailure::None) << result.detail;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, R"({"objectClassName":"domain"})");
    EXPECT_EQ(result.contentType, "application/rdap+json");
    EXPECT_EQ(result.etag, "\"abc\"");
    EXPECT_EQ(result.lastModified, "Thu, 06 Nov 2025 23:00:01 GMT");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/rdap/domain/example.test");
    EXPECT_EQ(requests[0].host, kHost);
    EXPECT_EQ(requests[0].sni, kHost);
    EXPECT_EQ(requests[0].headers.at("accept"), "application/rdap+json");
}

TEST_F(RdapClientTest, SendsTheRequestsOwnHeaders) {
    RdapClient client(Options());
    RdapRequest request = Request("/dns.json");
    request.accept = "application/json";
    request.headers = {"If-None-Match: \"v1\""};
    (void)client.Get(request);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
    EXPECT_EQ(requests[0].headers.at("if-none-match"), "\"v1\"");
}

TEST_F(RdapClientTest, ReusesOneConnectionForQueriesInTurn) {
    RdapClient client(Options());
    for (int i = 0; i < 5; ++i) {
        const RdapHttpResult result =
            client.Get(Request("/domain/n" + std::to_string(i) + ".test"));
        EXPECT_EQ(result.status, 404) << result.detail;
    }
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST_F(RdapClientTest, OpensASecondConnectionOnlyForAQueryAtTheSameTime) {
    FakeRdapReply slow = FakeRdapReply::Json(200, "{}");
    slow.delayMs = 300;
    server.SetReply("/slow", slow);
    RdapClient client(Options());
    auto first = std::async(std::launch::async, [&] { return client.Get(Request("/slow")); });
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    const RdapHttpResult second = client.Get(Request("/quick"));
    EXPECT_EQ(second.status, 404);
    EXPECT_EQ(first.get().status, 200);
    EXPECT_EQ(server.ConnectionCount(), 2u);
    // Both handles are kept: two more queries at once open nothing new.
    auto third = std::async(std::launch::async, [&] { return client.Get(Request("/slow")); });
    ASSERT_TRUE(server.WaitForRequests(3, 5s));
    EXPECT_EQ(client.Get(Request("/quick")).status, 404);
    EXPECT_EQ(third.get().status, 200);
    EXPECT_EQ(server.ConnectionCount(), 2u);
}

TEST_F(RdapClientTest, ReconnectsWhenTheServerClosedAKeptConnection) {
    FakeRdapReply closing = FakeRdapReply::Json(200, "{}");
    closing.closeAfter = true;
    server.SetReply("/closing", closing);
    RdapClient client(Options());
    EXPECT_EQ(client.Get(Request("/closing")).status, 200);
    ASSERT_TRUE(server.WaitForClosedConnections(1, 5s));
    EXPECT_EQ(client.Get(Request("/after")).status, 404);
    EXPECT_EQ(server.ConnectionCount(), 2u);
}

TEST_F(RdapClientTest, RedirectIsReturnedNotFollowed) {
    server.SetReply("/domain/moved.test", FakeRdapReply::Redirect(301, "/v2/domain/moved.test"));
    RdapClient client(Options());
    const RdapHttpResult result = client.Get(Request("/domain/moved.test"));
    EXPECT_EQ(result.status, 301);
    EXPECT_EQ(result.location, Url("/v2/domain/moved.test"));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(RdapClientTest, ReadsRetryAfterOfARateLimit) {
    server.SetReply("/seconds", FakeRdapReply::Status(429).WithHeader("Retry-After", "17"));
    server.SetReply("/date", FakeRdapReply::Status(429).WithHeader(
                                 "Retry-After", "Thu, 01 Jan 1970 00:00:00 GMT"));
    server.SetReply("/garbage", FakeRdapReply::Status(429).WithHeader("Retry-After", "soon"));
    server.SetReply("/none", FakeRdapReply::Status(429));
    RdapClient client(Options());
    EXPECT_EQ(client.Get(Request("/seconds")).retryAfterSeconds, 17);
    EXPECT_EQ(client.Get(Request("/date")).retryAfterSeconds, 0);
    EXPECT_EQ(client.Get(Request("/garbage")).retryAfterSeconds, std::nullopt);
    const RdapHttpResult none = client.Get(Request("/none"));
    EXPECT_EQ(none.status, 429);
    EXPECT_EQ(none.retryAfterSeconds, std::nullopt);
}

TEST_F(RdapClientTest, AnswersOverTheLimitAreCutOff) {
    const std::string big(5u << 20, 'x');
    server.SetReply("/declared", FakeRdapReply::Json(200, big));
    FakeRdapReply chunked = FakeRdapReply::Json(200, big);
    chunked.chunked = true; // no length up front: the limit applies while reading
    server.SetReply("/chunked", chunked);
    RdapClient client(Options());
    for (const char* path : {"/declared", "/chunked"}) {
        const RdapHttpResult result = client.Get(Request(path));
        EXPECT_EQ(result.failure, RdapFailure::TooLarge) << path << ": " << result.detail;
        EXPECT_TRUE(result.body.empty()) << path;
    }
    // Exactly at the limit is still an answer.
    RdapClientOptions options = Options();
    options.maxAnswerBytes = 1000;
    RdapClient small(options);
    server.SetReply("/exact", FakeRdapReply::Json(200, std::string(1000, 'y')));
    EXPECT_EQ(small.Get(Request("/exact")).body.size(), 1000u);
}

TEST_F(RdapClientTest, FailuresComeBackAsKinds) {
    server.SetReply("/close", FakeRdapReply::Close());
    RdapClient client(Options());
    EXPECT_EQ(client.Get(Request("/close")).failure, RdapFailure::ConnectionReset);
    EXPECT_EQ(client.Get(UrlRequest("ftp://rdap.registry.test/x")).failure, RdapFailure::BadUrl);
    EXPECT_EQ(client.Get(UrlRequest("not a url")).failure, RdapFailure::BadUrl);
}

TEST_F(RdapClientTest, RefusedConnectionIsReported) {
    const DeadPort dead;
    ASSERT_NE(dead.port(), 0);
    RdapClientOptions options = Options();
    options.connectTo = {ConnectOverride{kHost, "127.0.0.1", dead.port()}};
    RdapClient client(options);
    EXPECT_EQ(client.Get(Request("/domain/x.test")).failure, RdapFailure::ConnectionRefused);
}

TEST_F(RdapClientTest, UntrustedOrMisnamedCertificateIsATlsFailure) {
    RdapClientOptions untrusted = Options();
    untrusted.caFile.clear(); // the system's CAs only
    EXPECT_EQ(RdapClient(untrusted).Get(Request("/x")).failure, RdapFailure::Tls);

    // The server's certificate does not name this host.
    RdapClient client(Options());
    EXPECT_EQ(client.Get(UrlRequest("https://rdap.other.test/x")).failure, RdapFailure::Tls);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(RdapClientTest, UnusableCaFileFailsEveryQuery) {
    RdapClientOptions options = Options();
    options.caFile = "/nonexistent/ca.pem";
    RdapClient client(options);
    EXPECT_NE(client.caError().find("/nonexistent/ca.pem"), std::string::npos);
    const RdapHttpResult result = client.Get(Request("/x"));
    EXPECT_EQ(result.failure, RdapFailure::Tls);
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

// With a CA file of the user's, the system's CAs stay trusted: a server
// chained to a CA of the (stand-in) system bundle is reached as well.
TEST_F(RdapClientTest, UsersCaFileAddsToTheSystemsCas) {
    constexpr const char* kSystemHost = "rdap.system.test";
    FakeRdapServer systemServer{{kSystemHost}};
    systemServer.SetReply("/x", FakeRdapReply::Json(200, "{}"));
    server.SetReply("/x", FakeRdapReply::Json(200, "{}"));
    ScratchDir dir;
    WriteBytes(dir.File("system.pem"), ReadBytes(systemServer.caFile()));
    RdapClientOptions options = Options();
    options.connectTo.push_back(systemServer.OverridesFor({kSystemHost}).front());
    options.systemCaFile = dir.File("system.pem");
    RdapClient client(options);
    EXPECT_EQ(client.caError(), "");
    const RdapHttpResult users = client.Get(Request("/x"));
    EXPECT_EQ(users.status, 200) << users.detail;
    const RdapHttpResult systems =
        client.Get(UrlRequest(std::string("https://") + kSystemHost + "/x"));
    EXPECT_EQ(systems.status, 200) << systems.detail;
}

// A system bundle that cannot be read is said, not silently dropped.
TEST_F(RdapClientTest, UnreadableSystemBundleWithACaFileFailsEveryQuery) {
    ScratchDir dir;
    WriteBytes(dir.File("empty.pem"), "no certificates here\n");
    for (const std::string& bundle :
         {std::string("/nonexistent/bundle.crt"), dir.File("empty.pem")}) {
        SCOPED_TRACE(bundle);
        RdapClientOptions options = Options();
        options.systemCaFile = bundle;
        RdapClient client(options);
        EXPECT_NE(client.caError().find("the system's CA bundle " + bundle), std::string::npos)
            << client.caError();
        EXPECT_EQ(client.Get(Request("/x")).failure, RdapFailure::Tls);
    }
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST_F(RdapClientTest, StalledServerEndsAtTheTimeLimit) {
    server.SetReply("/stall", FakeRdapReply::Stall());
    RdapClient client(Options());
    RdapRequest stalled = Request("/stall");
    stalled.timeoutMs = 300;
    const auto start = Clock::now();
    const RdapHttpResult result = client.Get(stalled);
    EXPECT_EQ(result.failure, RdapFailure::TimedOut) << result.detail;
    EXPECT_LT(Clock::now() - start, 5s);
    // The handle is fine afterwards, with the client's own limit.
    EXPECT_EQ(client.Get(Request("/after")).status, 404);
}

TEST_F(RdapClientTest, StopRequestEndsAWaitingQueryPromptly) {
    server.SetReply("/stall", FakeRdapReply::Stall());
    RdapClient client(Options());
    std::atomic<bool> stop{false};
    auto query =
        std::async(std::launch::async, [&] { return client.Get(Request("/stall"), &stop); });
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    const auto stopped = Clock::now();
    stop = true;
    ASSERT_EQ(query.wait_for(5s), std::future_status::ready);
    EXPECT_LT(Clock::now() - stopped, 3s); // well before the 10 s limit
    EXPECT_EQ(query.get().failure, RdapFailure::Stopped);
}

TEST_F(RdapClientTest, PointedAtHostsMustHavePublicAddresses) {
    RdapClientOptions options = Options();
    std::vector<std::string> checked;
    options.isPublicAddress = [&](const sockaddr& address) {
        char text[INET_ADDRSTRLEN] = {};
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        checked.emplace_back(text);
        return false; // loopback is no public address
    };
    RdapClient client(options);
    // The certificate also names 127.0.0.1, so only the address rule can refuse.
    const std::string literal = "https://127.0.0.1:" + std::to_string(server.port()) + "/x";
    RdapRequest pointed = UrlRequest(literal);
    pointed.publicOnly = true;
    EXPECT_EQ(client.Get(pointed).failure, RdapFailure::AddressRefused);
    EXPECT_EQ(checked, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(server.ConnectionCount(), 0u);

    // The registry's own host is not checked, nor a host connect-to maps.
    EXPECT_EQ(client.Get(UrlRequest(literal)).status, 404);
    RdapRequest mapped = Request("/y");
    mapped.publicOnly = true;
    EXPECT_EQ(client.Get(mapped).status, 404);
    EXPECT_EQ(checked.size(), 1u);
}

// Spellings that could make a check and the connection read different
// hosts. Only the connect-to entry of kHost leads to the fake server, so an
// answer proves the client connected to the host UrlHost reads, which is the
// host the lanes, the down-hosts and the link check see.
TEST_F(RdapClientTest, TheHostCheckedIsTheHostConnectedTo) {
    const std::string port = std::to_string(server.port());
    const struct {
        std::string url;
        std::string host; // "": no URL, nothing connected
    } cases[] = {
        {"https://RDAP.Registry.TEST/x", kHost},
        {"https://someone@rdap.registry.test/x", kHost},
        {"https://user:pw@rdap.registry.test:" + port + "/x", kHost},
        {"https://rdap.registry.test./x", "rdap.registry.test."}, // not the mapped name
        {"https://r%64ap.registry%2etest/x", kHost},
        {"https://rdap.other.test\\@rdap.registry.test/x", kHost},
        {"https://rdap.registry.test\\@rdap.elsewhere.test/x", "rdap.elsewhere.test"},
        {"https://rdap.registry.test:443@rdap.elsewhere.test/x", "rdap.elsewhere.test"},
        {"https://rdap.registry.test%2f@rdap.elsewhere.test/x", "rdap.elsewhere.test"},
        {"https:///rdap.registry.test/x", ""},
        {"https:/rdap.registry.test/x", ""},
        {"https:\\\\rdap.registry.test/x", ""},
        {"https://rdap.registry.test\\.evil/x", ""},
    };
    RdapClient client(Options());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        const std::size_t before = server.Requests().size();
        const RdapHttpResult result = client.Get(UrlRequest(c.url));
        if (c.host == kHost) {
            EXPECT_EQ(result.failure, RdapFailure::None) << result.detail;
            EXPECT_EQ(result.status, 404);
            EXPECT_EQ(server.Requests().size(), before + 1);
        } else {
            EXPECT_NE(result.failure, RdapFailure::None);
            EXPECT_EQ(server.Requests().size(), before);
        }
        if (c.host.empty()) {
            EXPECT_EQ(result.failure, RdapFailure::BadUrl);
        }
    }
}

TEST(RdapHttp, UrlHostIsTheLowerCaseNameWithoutPortOrUser) {
    EXPECT_EQ(UrlHost("https://RDAP.Example.test/rdap/"), "rdap.example.test");
    EXPECT_EQ(UrlHost("https://rdap.example.test:8443/x"), "rdap.example.test");
    EXPECT_EQ(UrlHost("http://user@rdap.example.test?q"), "rdap.example.test");
    EXPECT_EQ(UrlHost("https://[::1]:443/"), "[::1]");
    EXPECT_EQ(UrlHost("ftp://rdap.example.test/"), "");
    EXPECT_EQ(UrlHost("https:///path"), "");
    // An address in any spelling libcurl accepts is read as the address it
    // connects to.
    EXPECT_EQ(UrlHost("https://[::1]:8443/"), "[::1]");
    EXPECT_EQ(UrlHost("https://[FE80::1%25eth0]/"), "[fe80::1]");
    EXPECT_EQ(UrlHost("https://127.1/"), "127.0.0.1");
    EXPECT_EQ(UrlHost("https://0x7f.0.0.1/"), "127.0.0.1");
    EXPECT_EQ(UrlHost("https://LOCALHOST./"), "localhost.");
}

// The link check reads an address in any spelling as the address it
// connects to (UrlHost above), so it refuses it.
TEST(RdapHttp, LinkCheckRefusesAnAddressInAnySpelling) {
    for (const char* url : {"https://[::1]/", "https://127.1/", "https://0x7f.0.0.1/",
                            "https://rdap.example.com\\@127.0.0.1/", "https://localhost./"}) {
        EXPECT_FALSE(MayAskPointedUrl(url)) << url;
    }
    EXPECT_TRUE(MayAskPointedUrl("https://user@RDAP.Example.COM/x"));
}

TEST(RdapHttp, RetryAfterReadsSecondsAndDates) {
    const std::time_t now = 1'700'000'000; // Tue, 14 Nov 2023 22:13:20 GMT
    EXPECT_EQ(ParseRetryAfter("120", now), 120);
    EXPECT_EQ(ParseRetryAfter(" 0 ", now), 0);
    EXPECT_EQ(ParseRetryAfter("Tue, 14 Nov 2023 22:14:20 GMT", now), 60);
    EXPECT_EQ(ParseRetryAfter("Tue, 14 Nov 2023 22:00:00 GMT", now), 0);
    EXPECT_EQ(ParseRetryAfter("99999999999999", now), INT_MAX);
    EXPECT_EQ(ParseRetryAfter("-5", now), std::nullopt);
    EXPECT_EQ(ParseRetryAfter("", now), std::nullopt);
    EXPECT_EQ(ParseRetryAfter("later", now), std::nullopt);
}

} // namespace
