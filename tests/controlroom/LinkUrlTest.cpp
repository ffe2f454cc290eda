// A broker's password never shows: not in the process list, whichever form the option takes,
// and not in the error a URL that cannot be read gets.
#include "controlroom/LinkUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::test {

TEST(LinkUrl, PasswordsAreHiddenInBothArgumentFormsAndNeverEchoed) {
    struct Case {
        std::string argument;
        std::string shown;
    };
    const Case cases[] = {
        {"mqtt://field:hunter2@broker:1883/quorvex", "mqtt://field:*******@broker:1883/quorvex"},
        {"--publish=mqtt://field:hunter2@broker/quorvex", "--publish=mqtt://field:*******@broker/quorvex"},
        {"--publish=mqtts://field:a/b@c@broker/quorvex", "--publish=mqtts://field:*****@broker/quorvex"},
        {"mqtt://field@broker/quorvex", "mqtt://field@broker/quorvex"},
        {"--journal=/tmp/a:b@c", "--journal=/tmp/a:b@c"},
        {"/runs/mqtt:x@y", "/runs/mqtt:x@y"},
    };
    for (const Case& c : cases) {
        std::string argument = c.argument;
        link::hidePassword(argument.data());
        EXPECT_EQ(c.shown, argument);
    }

    // A password with '/' and '@' in it is read whole, and errors show none of it.
    link::LinkUrl url;
    EXPECT_EQ("", link::parseLinkUrl("mqtt://field:se/cr@et@broker:1883/quorvex", url));
    EXPECT_EQ("se/cr@et", url.password);
    EXPECT_EQ("broker", url.host);
    EXPECT_EQ(1883, url.port);
    for (const char* bad : {"mqtt://field:se/cr3t@broker:x/quorvex", "mqtt://field:se/cr3t@broker",
                            "mqtt://field:se/cr3t@:1883/quorvex", "mqtt://field:se:cr3t@broker:99999/q"}) {
        const std::string error = link::parseLinkUrl(bad, url);
        EXPECT_NE("", error) << bad;
        EXPECT_EQ(std::string::npos, error.find("cr3t")) << error;
        EXPECT_EQ(std::string::npos, error.find("se/")) << error;
    }
}

}  // namespace quorvex::test
