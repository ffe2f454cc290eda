// quorvex-cli publishes the journal's passages to a control room's broker, keeps the unit's
// status retained there, and the broker tells the control room when the laptop vanishes.
#include "journal/ExportText.h"
#include "journal/JournalReader.h"
#include "tests/cli/CliFixture.h"
#include "tests/helpers/mqtt/MqttBroker.h"
#include "tests/helpers/mqtt/MqttSubscriber.h"

#include <csignal>
#include <fstream>
#include <sstream>

namespace quorvex::test {
namespace {

using namespace std::chrono_literals;

// Whether any process's command line holds the text.
bool anyCommandLineHolds(const std::string& text) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "cmdline");
        std::stringstream bytes;
        bytes << file.rdbuf();
        if (file && bytes.str().find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool statusSays(const std::vector<MqttMessage>& messages, const std::string& fragment) {
    for (const MqttMessage& message : messages) {
        if (message.topic == "quorvex/123456/status" && message.payload.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(CliTest, PassagesReachTheControlRoomAndAVanishedLaptopIsOffline) {
    MqttBroker broker(logFolder_.path());
    MqttSubscriber controlRoom(broker.port(), "quorvex/#");
    startUnit();
    startClient(
        {"--publish", "mqtt://field:hunter2@127.0.0.1:" + std::to_string(broker.port()) + "/quorvex"});
    expectEvent("streaming", {"\"first\":true"});
    control("passage 3 47.25 8.5 400");
    control("passage 5 47.5 8.75 410");
    ASSERT_TRUE(controlRoom.waitFor(
        [](auto& messages) { return payloadsOn(messages, "123456/passage").size() >= 2; }));

    journal::JournalReader reader;
    ASSERT_EQ("", reader.open((logFolder_.path() / "quorvex" / "journal.sqlite3").string()));
    std::vector<journal::JournalEntry> rows;
    ASSERT_EQ("", reader.page({}, false, std::nullopt, 10, rows));
    ASSERT_EQ(2u, rows.size());
    const auto payloads = payloadsOn(controlRoom.messages(), "123456/passage");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(payloads[i]);
        EXPECT_EQ(std::to_string(rows[i].id), jsonField(payloads[i], "id"));
        EXPECT_EQ("\"" + journal::isoUtc(*rows[i].event.unitTime) + "\"", jsonField(payloads[i], "time"));
        EXPECT_EQ(std::to_string(*rows[i].event.channel), jsonField(payloads[i], "channel"));
        EXPECT_EQ(journal::decimal(*rows[i].event.latitude), jsonField(payloads[i], "latitude"));
        EXPECT_EQ(journal::decimal(*rows[i].event.longitude), jsonField(payloads[i], "longitude"));
        EXPECT_EQ("\"M450\"", jsonField(payloads[i], "model"));
        EXPECT_EQ(std::to_string(rows[i].session), jsonField(payloads[i], "session"));
    }
    ASSERT_TRUE(controlRoom.waitFor(
        [](auto& messages) { return statusSays(messages, "\"connection\":\"connected\""); }));
    EXPECT_FALSE(anyCommandLineHolds("hunter2"));

    cli_->signal(SIGKILL);
    ASSERT_EQ(128 + SIGKILL, cli_->waitForExit());
    ASSERT_TRUE(controlRoom.waitFor([](auto& messages) { return statusSays(messages, "offline"); }));
    EXPECT_EQ(std::string::npos, debugLog().find("hunter2"));
}

// The option as one argument (--publish=URL) hides its password from the process list too.
TEST_F(CliTest, PasswordInTheOneArgumentFormIsHiddenToo) {
    MqttBroker broker(logFolder_.path());
    MqttSubscriber controlRoom(broker.port(), "quorvex/#");
    startUnit();
    startClient({"--publish=mqtt://field:hunter2@127.0.0.1:" + std::to_string(broker.port()) + "/quorvex"});
    expectEvent("streaming", {"\"first\":true"});
    ASSERT_TRUE(controlRoom.waitFor(
        [](auto& messages) { return statusSays(messages, "\"connection\":\"connected\""); }));
    EXPECT_FALSE(anyCommandLineHolds("hunter2"));
    EXPECT_TRUE(anyCommandLineHolds("--publish=mqtt://field:*******@127.0.0.1:"));
}

}  // namespace
}  // namespace quorvex::test
