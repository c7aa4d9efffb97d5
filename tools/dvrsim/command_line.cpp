/*
 * Turns the dvrsim argument list into ProgramOptions, or into the text of the first error found.
 * ParseProgramOptions reads the arguments once, filling a SimConfig and one ChannelSetup. After
 * that pass it settles what depends on other options: the frame rate against --pal, the PTZ list
 * against --channels, and the copy of the setup into every channel. Number does all the range
 * checking, and SettingFaultOf and ChannelList split the two compound values.
 */
#include "command_line.h"

#include <charconv>
#include <optional>

#include "dvr_frames.h"

namespace dvrsim {
namespace {

// Takes only text that from_chars reads in full, in [low, high]. Empty text, a leading plus sign
// or space, trailing characters such as "12a", or a value too large for long all give nullopt.
std::optional<long> Number(const std::string& text, long low, long high) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// The rate code whose frames per second are `fps` (30/15/7/3/1, PAL 25/12/6/3/1).
std::optional<int> RateCodeFor(long fps, bool pal) {
  // Tries codes 0 to 4 in order and returns the first one that dvrproto::FramesPerBlock maps to
  // fps for this standard; a rate that no code has, such as 20, gives nullopt.
  for (int code = 0; code <= 4; ++code)
    if (dvrproto::FramesPerBlock(code, pal) == fps) return code;
  return std::nullopt;
}

// "--setting-fault MODE[:OPCODE]".
std::optional<SettingFaultPlan> SettingFaultOf(const std::string& text) {
  static const std::pair<const char*, SettingFault> kModes[] = {
      {"one-byte", SettingFault::OneByteWrites},     {"oversize", SettingFault::OversizeHeader},
      {"bad-opcode", SettingFault::BadOpcode},       {"bad-subcode", SettingFault::BadSubCode},
      {"short-block", SettingFault::ShortBlock},     {"close-mid-payload", SettingFault::CloseMidPayload},
      {"stall-mid-payload", SettingFault::StallMidPayload}, {"never-ack", SettingFault::NeverAcknowledge},
      {"trickle", SettingFault::Trickle},
  };
  // Without a colon, npos makes substr take the whole text as the mode and leaves plan.opcode as
  // SettingFaultPlan sets it; "trickle:36" splits into mode "trickle" and opcode 36.
  const std::size_t colon = text.find(':');
  const std::string mode = text.substr(0, colon);
  SettingFaultPlan plan;
  for (const auto& [name, fault] : kModes)
    if (mode == name) plan.mode = fault;
  // No table entry is None, so None here means the mode matched no name, as with ":36" or "slow".
  if (plan.mode == SettingFault::None) return std::nullopt;
  if (colon != std::string::npos) {
    // "one-byte:" fails, because the empty text after the colon is not a number.
    const auto opcode = Number(text.substr(colon + 1), 0, 65535);
    if (!opcode) return std::nullopt;
    plan.opcode = int(*opcode);
  }
  return plan;
}

// Each comma-separated piece must be a channel from 0 to channels - 1. The loop runs while start
// <= size, so the piece after a last comma is still checked: "1," and "1,,2" fail on an empty
// piece. Duplicates are kept.
std::optional<std::vector<int>> ChannelList(const std::string& text, int channels) {
  std::vector<int> list;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto channel = Number(text.substr(start, comma - start), 0, channels - 1);
    if (!channel) return std::nullopt;
    list.push_back(int(*channel));
    start = comma + 1;
  }
  return list;
}

}  // namespace

std::string ProgramUsage() {
  return "usage: dvrsim --port N --user U --password P [options]\n"
         "Serves as a DVR on 127.0.0.1:N and N + 1 (0 = any free pair of ports) until\n"
         "SIGINT or SIGTERM.\n"
         "  --channels N          channels, 1-16; 16 sends 152-byte report records (4)\n"
         "  --refusals N          log-in headers before acceptance, the greeting included;\n"
         "                        0 accepts at once without a log-in line (1)\n"
         "  --always-refuse       never accept a log-in\n"
         "  --search-busy         accept log-ins with result 2 (search connection: busy)\n"
         "  --stream FILE         H.264 Annex-B stream of every camera (Data-nocam.264 of\n"
         "                        the program folder)\n"
         "  --fps N               30, 15, 7, 3 or 1 (PAL: 25, 12, 6, 3 or 1) (30 or 25)\n"
         "  --pal                 PAL cameras and configuration block\n"
         "  --resolution N        resolution index 0-7 of the frames (2)\n"
         "  --no-audio            frames without sound\n"
         "  --ptz LIST            steerable cameras, 0-based, comma-separated\n"
         "  --packet-size N       live packet length with its header, 9-65535 (4096)\n"
         "  --report-period MS    a report record every MS milliseconds, 0 = none (1000)\n"
         "  --playback-seconds N  seconds of recording a playback finds per channel (10)\n"
         "Searches find recordings on every day, hour and minute.\n"
         "The setting port N + 1 speaks the DVR-setting protocol with the same user\n"
         "and password: a configuration block of type 20 (16 channels) when --channels\n"
         "is above 4, else type 10, PAL with --pal; the version and disk records; and\n"
         "uploads of sections 100-125, acknowledged and applied to the block.\n"
         "  --refuse-setting-login  answer every setting log-in with opcode 36\n"
         "  --upload-result N     result code 0-255 of every upload acknowledgement;\n"
         "                        0 applies the upload (0); an upload whose size is not\n"
         "                        its section's is answered with 1 and not applied\n"
         "  --setting-fault MODE[:OPCODE]\n"
         "                        every setting reply (or only those with OPCODE; 0 is\n"
         "                        the log-in answer) goes wrong: one-byte (sent a byte per\n"
         "                        write), oversize (a header announcing 12749 bytes),\n"
         "                        bad-opcode (opcode 176), bad-subcode (second code 11),\n"
         "                        short-block (configuration 100 bytes short),\n"
         "                        close-mid-payload (half the reply, then close),\n"
         "                        stall-mid-payload (half the reply, then silence), never-ack\n"
         "                        (uploads recorded, never applied or acknowledged), trickle\n"
         "                        (a byte every 500 ms)\n";
}

std::variant<ProgramOptions, std::string> ParseProgramOptions(const std::vector<std::string>& args,
                                                              const std::filesystem::path& defaultStream) {
  ProgramOptions options;
  SimConfig& config = options.config;
  config.reportPeriod = std::chrono::milliseconds(1000);
  // Tried by hand, the DVR has recorded around the clock: every day of the
  // month, every hour and every minute is there to search and play back.
  config.hourMap.bytes.fill(0xFF);
  config.minuteMap.bytes.fill(0xFF);
  config.dayMask = 0x7FFFFFFF;
  ChannelSetup setup;
  setup.stream = defaultStream;
  setup.playbackSeconds = 10;
  std::optional<long> fps;
  std::string ptzList;
  bool havePort = false;
  bool haveUser = false;
  bool havePassword = false;

  // Arguments are read left to right; a repeated option overwrites the earlier one, so the last
  // one wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Advances i to use up the next argument, so the loop skips it. At the end of the list it
    // gives nullopt and leaves i alone.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    // A missing value and a bad one both give nullopt, so each option has one message for both.
    auto number = [&](long low, long high) -> std::optional<long> {
      const auto text = value();
      return text ? Number(*text, low, high) : std::nullopt;
    };
    std::optional<long> n;
    if (name == "--port") {
      // Capped at 65534 so that N + 1 is still a port for the setting listener; 0 still asks for
      // any free pair.
      if (!(n = number(0, 65534))) return "--port needs a port number 0-65534 (the setting port is N + 1)";
      options.port = std::uint16_t(*n);
      havePort = true;
    } else if (name == "--user") {
      const auto text = value();
      if (!text || text->empty()) return "--user needs a user ID";
      config.userId = *text;
      haveUser = true;
    } else if (name == "--password") {
      const auto text = value();
      // Unlike --user, an empty argument is accepted here as a password.
      if (!text) return "--password needs a password (\"\" for none)";
      config.password = *text;
      havePassword = true;
    } else if (name == "--channels") {
      if (!(n = number(1, dvrproto::kMaxChannels))) return "--channels needs 1-16";
      config.channels = int(*n);
    } else if (name == "--refusals") {
      if (!(n = number(0, 100))) return "--refusals needs 0-100";
      config.login.refusals = int(*n);
    } else if (name == "--always-refuse") {
      config.login.alwaysRefuse = true;
    } else if (name == "--search-busy") {
      config.login.busy = true;
    } else if (name == "--stream") {
      const auto text = value();
      if (!text) return "--stream needs a file";
      setup.stream = *text;
    } else if (name == "--fps") {
      // Only the number is kept here; it is matched to a rate code after the loop, because --pal
      // may come after it, as in "--fps 25 --pal".
      if (!(fps = number(1, 30))) return "--fps needs a frame rate";
    } else if (name == "--pal") {
      setup.pal = true;
    } else if (name == "--resolution") {
      if (!(n = number(0, 7))) return "--resolution needs 0-7";
      setup.resolution = int(*n);
    } else if (name == "--no-audio") {
      setup.audio = false;
    } else if (name == "--ptz") {
      const auto text = value();
      if (!text) return "--ptz needs a channel list";
      ptzList = *text;
    } else if (name == "--packet-size") {
      if (!(n = number(dvrproto::kLiveHeaderSize + 1, dvrproto::kMaxLivePacket))) return "--packet-size needs 9-65535";
      config.livePacketSize = std::size_t(*n);
    } else if (name == "--report-period") {
      if (!(n = number(0, 3600000))) return "--report-period needs milliseconds";
      config.reportPeriod = std::chrono::milliseconds(*n);
    } else if (name == "--refuse-setting-login") {
      config.setting.refuseLogin = true;
    } else if (name == "--upload-result") {
      if (!(n = number(0, 255))) return "--upload-result needs 0-255";
      config.setting.uploadResult = std::uint8_t(*n);
    } else if (name == "--setting-fault") {
      const auto text = value();
      const auto plan = text ? SettingFaultOf(*text) : std::nullopt;
      if (!plan) return "--setting-fault needs a mode (one-byte, oversize, bad-opcode, bad-subcode, short-block, "
                        "close-mid-payload, stall-mid-payload, never-ack, trickle), optionally :OPCODE";
      options.settingFault = *plan;
    } else if (name == "--playback-seconds") {
      if (!(n = number(0, 86400))) return "--playback-seconds needs 0-86400";
      setup.playbackSeconds = int(*n);
    } else {
      return "unknown option " + name;
    }
  }
  // Checked after the loop, so the three required options may come in any order.
  if (!havePort || !haveUser || !havePassword) return "--port, --user and --password are needed";
  // "--fps 12" without --pal matches no code and is refused; with --pal it gets the code whose PAL
  // rate is 12.
  if (fps) {
    const auto code = RateCodeFor(*fps, setup.pal);
    if (!code) return setup.pal ? "--fps must be 25, 12, 6, 3 or 1 for PAL" : "--fps must be 30, 15, 7, 3 or 1";
    setup.rateCode = *code;
  }
  // Every channel gets a copy of the same setup, so stream, rate, resolution, audio and playback
  // length match on all channels; only ptz is set per channel below.
  config.channel.assign(std::size_t(config.channels), setup);
  config.setting.pal = setup.pal;
  // Handled last because the valid range depends on --channels, which may come after --ptz;
  // "--channels 2 --ptz 2" fails here.
  if (!ptzList.empty()) {
    const auto list = ChannelList(ptzList, config.channels);
    if (!list) return "--ptz needs channel numbers 0-" + std::to_string(config.channels - 1);
    // ChannelList has already bounded every entry by channels - 1, so indexing the vector sized
    // above stays in range.
    for (int channel : *list) config.channel[std::size_t(channel)].ptz = true;
  }
  return options;
}

}  // namespace dvrsim
