// Command lines sent to a DVR: exact bytes, and refusal of operator text that
// would break a line.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "protocol/dvr_commands.h"
#include "protocol/dvr_replies.h"
#include "site_text.h"

using namespace dvrproto;

TEST(ProtocolCommands, EveryLineHasTheExactText) {
  struct Case {
    std::string built;
    std::string expected;
  };
  const Case cases[] = {
      {*LoginCommand("admin", "1234"), "login admin 1234 \n"},
      {CameraInfoCommand(), "!input info camera\n"},
      {ReportStartCommand(), "report -X -S\n"},
      {ReportStopCommand(), "report -T\n"},
      {KeepAliveCommand(), "-------\n"},
      {PtzChannelCommand(0), "!preview ptz -c 0\n"},
      {PtzChannelCommand(15), "!preview ptz -c 15\n"},
      {LiveStartCommand(5), "view -X -S -A -m 5\n"},  // channels 1 and 3
      {LiveStartCommand(0xFFFF), "view -X -S -A -m 65535\n"},
      {LiveStopCommand(), "view -T\n"},
      {SearchHoursCommand(2024, 2, 29), "search -c -1 2024 2 29\n"},
      {SearchMinutesCommand(2024, 2, 29, 0), "search -c -1 2024 2 29 0\n"},
      {SearchMinutesCommand(2023, 12, 1, 23), "search -c -1 2023 12 1 23\n"},
      {*PlaybackStartCommand(5, 1700000000), "pback -S -m 5 -t 1700000000\n"},
      {*PlaybackStartCommand(1, 0), "pback -S -m 1 -t 0\n"},
      {*PlaybackStartCommand(1, std::numeric_limits<std::int32_t>::max()), "pback -S -m 1 -t 2147483647\n"},
      {PlaybackBlockCommand(0), "pback -s 0 0 30\n"},
      {PlaybackBlockCommand(15), "pback -s 15 0 30\n"},
      {PlaybackNextCommand(), "pback -n\n"},
      {PlaybackStopCommand(), "pback -T\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

// Which lines of the search connection the DVR answers, and with what reply:
// each of those is owed that reply by a deadline.
TEST(ProtocolCommands, SearchLinesThatTheDvrAnswersAndTheirReplies) {
  const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
      {SearchHoursCommand(2024, 2, 29), kCodeQueryAnswer},
      {SearchMinutesCommand(2024, 2, 29, 7), kCodeQueryAnswer},
      {*PlaybackStartCommand(5, 1700000000), kCodeChannelTable},
      {PlaybackNextCommand(), kCodeChannelTable},
      {PlaybackBlockCommand(0), kCodeFirstBlock},
      {PlaybackBlockCommand(15), kCodeFirstBlock + 15},
      {PlaybackBlockCommand(16), std::nullopt},
      {"pback -s x 0 30\n", std::nullopt},
      {PlaybackStopCommand(), std::nullopt},
      {KeepAliveCommand(), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, answer] : cases) EXPECT_EQ(AnswerTo(line), answer) << line;
  // A reply's own code says what it answers; any code but a table's or a block's is a query's answer.
  const std::pair<std::int32_t, std::int32_t> replies[] = {
      {kCodeChannelTable, kCodeChannelTable},
      {kCodeFirstBlock + 3, kCodeFirstBlock + 3},
      {kCodeFirstBlock + 16, kCodeQueryAnswer},
      {7, kCodeQueryAnswer},
  };
  for (const auto& [code, answers] : replies) {
    const QV_SREPLY_HEADER header{.code = code};
    EXPECT_EQ(header.AnswerCode(), answers) << code;
  }
}

TEST(ProtocolCommands, PtzOperationsAreTheThirteenFixedLines) {
  const std::pair<PtzOperation, const char*> cases[] = {
      {PtzOperation::Stop, "!preview ptz -o 0\n"},
      {PtzOperation::Left, "!preview ptz -o 1\n"},
      {PtzOperation::Right, "!preview ptz -o 2\n"},
      {PtzOperation::Up, "!preview ptz -o 3\n"},
      {PtzOperation::Down, "!preview ptz -o 4\n"},
      {PtzOperation::UpLeft, "!preview ptz -o 5\n"},
      {PtzOperation::UpRight, "!preview ptz -o 6\n"},
      {PtzOperation::DownLeft, "!preview ptz -o 7\n"},
      {PtzOperation::DownRight, "!preview ptz -o 8\n"},
      {PtzOperation::ZoomFrameRight, "!preview ptz -o 9\n"},
      {PtzOperation::ZoomFrameLeft, "!preview ptz -o 10\n"},
      {PtzOperation::FocusFrameLeft, "!preview ptz -o 11\n"},
      {PtzOperation::FocusFrameRight, "!preview ptz -o 12\n"},
  };
  for (const auto& [op, line] : cases) EXPECT_EQ(PtzCommand(op), line);
}

TEST(ProtocolCommands, LoginRefusesTextThatWouldBreakTheLine) {
  struct Case {
    std::string user, password;
  };
  const Case refused[] = {
      {"", "1234"},           // the password would be read as the user ID
      {"ad min", "1234"},     // a blank splits the word
      {"admin", "12 34"},
      {"admin", "1234\n"},    // a newline would start a second command
      {"admin\nview -T", "x"},
      {"admin", "12\r34"},
      {"admin", "12\t34"},
      {"admin", std::string("12\0" "34", 5)},
      {"admin", "12\x7f" "34"},
      {"admin", "\x1b"},
  };
  for (const auto& c : refused) EXPECT_FALSE(LoginCommand(c.user, c.password)) << c.user << "/" << c.password;

  EXPECT_EQ(LoginCommand("admin", ""), "login admin  \n");
  EXPECT_EQ(LoginCommand("admin", "p\xc3\xa4ss!#%"), "login admin p\xc3\xa4ss!#% \n");
}

// The address book's check is the wire rule plus C1 controls and Unicode
// spaces, so whatever it lets through LoginCommand accepts too.
TEST(ProtocolCommands, AddressBookRuleIsTheWireRuleAndMore) {
  struct Case {
    const char16_t* text;
    bool wire, addressBook;
  } cases[] = {
      {u"admin", true, true},
      {u"p\u00e4ss!#%", true, true},
      {u"", true, true},
      {u"ad min", false, false},
      {u"a\tb", false, false},
      {u"a\x7f", false, false},
      {u"a\u0085b", true, false},  // C1 next line
      {u"a\u009bb", true, false},  // C1 control sequence introducer
      {u"a\u00a0b", true, false},  // no-break space
      {u"a\u3000b", true, false},  // ideographic space
      {u"a\u2028b", true, false},  // line separator
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(IsCommandWord(text.toStdString()), c.wire);
    EXPECT_EQ(sitetext::IsCommandWord(text), c.addressBook);
  }
}

TEST(ProtocolCommands, PlaybackStartRefusesTimesTheDvrCannotRead) {
  for (std::int64_t t : {std::int64_t(-1), std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1,
                         std::numeric_limits<std::int64_t>::min()})
    EXPECT_FALSE(PlaybackStartCommand(3, t)) << t;
}
