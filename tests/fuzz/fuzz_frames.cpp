/*
 * Runs one fuzzer input through a series of checks, each reading it from its first byte as its own
 * kind of message. A check decodes the bytes, compares the result with values worked out here from
 * plain offsets, and where possible encodes it again to compare with the input. The checks share
 * no state, so their order does not matter. A broken expectation aborts the process, which is how
 * the fuzzer learns of the failing input.
 */
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "json_duplicate_keys.h"
#include "protocol.h"
#include "settings_file.h"

// Every frame decoder and check, and the settings file parser and its key scan, on arbitrary bytes. Decoders
// get heap copies of exactly the size they may read, so an overrun is caught; round trips are asserted where
// the layout defines every byte.
using namespace zorvik;

namespace {

// Aborts rather than using assert, which would vanish in a build with NDEBUG. Code after a call
// may rely on the condition, such as reading an optional just required to hold a value.
void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_frames: %s\n", what);
        std::abort();
    }
}

// The input's first `size` bytes (zero where the input is shorter), alone in a buffer of that size.
std::unique_ptr<std::uint8_t[]> exactCopy(const std::uint8_t* data, std::size_t dataSize, std::size_t size) {
    // make_unique sets the array to zero, which supplies the padding when the input is shorter
    // than the size asked for.
    auto copy = std::make_unique<std::uint8_t[]>(size);
    std::copy_n(data, std::min(size, dataSize), copy.get());
    return copy;
}

// A second, independent reading of a word, so the decoders are not checked against themselves:
// 0x01 0x02 gives 1 * 256 + 2 = 258. The caller must own both bytes from the offset on.
std::uint16_t bigEndian(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] * 256 + bytes[offset + 1]);
}

// The expected verdict of the settings file parser. Calibration is not looked at, because a file
// may carry any 16-bit calibration value.
bool withinFileLimits(const UnitSettings& settings) {
    const auto inRange = [](int value) { return value >= kMinSettingValue && value <= kMaxSettingValue; };
    for (int line = 0; line < kLineCount; ++line) {
        if (!inRange(settings.range[line]) || !inRange(settings.errorDuration[line]) ||
            !inRange(settings.shortCircuit[line])) {
            return false;
        }
    }
    return inRange(settings.intervalMinutes) && settings.frequencyCode >= kMinFrequencyCode &&
           settings.frequencyCode <= kMaxFrequencyCode;
}

// The sizes are written out as numbers, so a changed constant in the protocol shows up here. A
// command outside these four must give 0.
void checkReplySizes(std::uint8_t command) {
    std::size_t expected = 0;
    switch (command) {
        case 0x55:
            expected = 1;
            break;
        case 0x15:
            expected = 38;
            break;
        case 0x18:
            expected = 9;
            break;
        case 0x60:
            expected = 2;
            break;
    }
    require(replySize(command) == expected, "replySize");
}

// Inputs shorter than a word are padded: the single byte 0x12 is read as 0x1200. An empty input
// gives 0.
void checkWord(const std::uint8_t* data, std::size_t size) {
    const auto bytes = exactCopy(data, size, 2);
    const std::uint16_t word = decodeWord(bytes.get(), 0);
    require(word == bigEndian(bytes.get(), 0), "decodeWord is big-endian");
    std::uint8_t encoded[2] = {};
    encodeWord(encoded, 0, word);
    require(std::memcmp(encoded, bytes.get(), 2) == 0, "encodeWord(decodeWord(x)) == x");
    require(decodeLevelReply(bytes.get()) == word, "decodeLevelReply");
}

// Only a reply of exactly 38 bytes is judged at all; then status byte 28 decides. Any length may come,
// and the buffer holds no more than the bytes read.
void checkReplyCheck(const std::uint8_t* data, std::size_t size) {
    const auto bytes = exactCopy(data, size, size);
    const SettingsReplyCheck check = checkSettingsReply(bytes.get(), size);
    if (size != kSettingsReplySize) {
        require(check == SettingsReplyCheck::Short, "a reply of another length is short");
    } else {
        // Reading data[28] directly is within bounds here, since this branch is reached only with
        // exactly 38 bytes.
        require(check == (data[28] == 0 ? SettingsReplyCheck::Accepted : SettingsReplyCheck::BadStatus),
                "status byte 28 decides");
    }
    // Here the claimed count comes from the input itself and has nothing to do with the buffer, so
    // huge counts are tried as well. The buffer always holds 38 bytes, enough for the one count at
    // which the status is read.
    if (size >= sizeof(std::uint64_t)) {
        std::uint64_t bytesRead = 0;
        // memcpy, because the input need not be aligned for a 64-bit read. The host's byte order
        // decides the number, which is fine as any count will do.
        std::memcpy(&bytesRead, data, sizeof bytesRead);
        const auto reply = exactCopy(data, size, kSettingsReplySize);
        const SettingsReplyCheck anyCount =
            checkSettingsReply(reply.get(), static_cast<std::size_t>(bytesRead));
        require((anyCount == SettingsReplyCheck::Short) == (bytesRead != kSettingsReplySize),
                "any count but 38 is short");
    }
}

// Expects a file within the limits; its callers pass only what the parser has accepted. The text
// is compared as well as the values, so writing a file that was just read changes nothing in it.
void checkSettingsFileRoundTrip(const SettingsFile& file) {
    const QByteArray serialized = serializeSettingsFile(file);
    const SettingsFileParse again = parseSettingsFile(serialized);
    // Has to come first: the lines below dereference the parsed file.
    require(again.file.has_value() && !again.error, "a serialised file parses");
    require(again.file->settings == file.settings, "settings survive the file");
    require(again.file->calibration == file.calibration, "calibration survives the file");
    require(serializeSettingsFile(*again.file) == serialized, "serialising is stable");
}

void checkSettingsReplyLayout(const std::uint8_t* data, std::size_t size) {
    const auto bytes = exactCopy(data, size, kSettingsReplySize);
    const std::uint8_t* b = bytes.get();
    const SettingsReply reply = decodeSettingsReply(b);
    for (int line = 0; line < kLineCount; ++line) {
        require(reply.settings.range[line] == bigEndian(b, 2 * line), "reply range");
        require(reply.settings.errorDuration[line] == bigEndian(b, 8 + 2 * line), "reply error duration");
        require(reply.settings.shortCircuit[line] == bigEndian(b, 16 + 2 * line), "reply short circuit");
        require(reply.calibration[line] == bigEndian(b, 29 + 2 * line), "reply calibration");
    }
    require(reply.settings.frequencyCode == b[24], "reply frequency");
    require(reply.settings.intervalMinutes == bigEndian(b, 26), "reply interval");
    require(reply.status == b[28], "reply status");
    // Only the value 1 means disabled; 0, 2 or 255 all read as false.
    require(reply.settings.controlDisabled == (b[37] == 1), "reply control flag");

    // Byte 25 carries nothing and the control flag is 1 or 0; every other byte survives.
    const auto encoded = encodeSettingsReply(reply);
    // A flag of 5 decodes to false and so comes back as 0, and byte 25 comes back as 0 whatever it
    // held. Both are excused here; a difference in another byte is a failure.
    for (std::size_t i = 0; i < kSettingsReplySize; ++i) {
        const std::uint8_t expected = i == 25 ? 0 : i == 37 ? (b[37] == 1 ? 1 : 0) : b[i];
        require(encoded[i] == expected, "encodeSettingsReply(decodeSettingsReply(x))");
    }
    const SettingsReply decodedAgain = decodeSettingsReply(encoded.data());
    require(decodedAgain.settings == reply.settings && decodedAgain.status == reply.status &&
                decodedAgain.calibration == reply.calibration,
            "decodeSettingsReply(encodeSettingsReply(r)) == r");

    // What was read can be written back unchanged.
    auto block = std::make_unique<std::uint8_t[]>(kSettingsBlockSize);
    // The reply and the block place the interval and the flag at different offsets, so this goes
    // through the decoded settings and not through the bytes.
    encodeSettingsBlock(reply.settings, block.get());
    require(decodeSettingsBlock(block.get()) == reply.settings, "a read reply survives the block");

    // A file takes what the window's fields can hold, and refuses the rest.
    const SettingsFile file{reply.settings, reply.calibration};
    const SettingsFileParse parsed = parseSettingsFile(serializeSettingsFile(file));
    // Checked both ways: a reply within the limits must parse, and one with a single value outside
    // them must not. Raw words run up to 65535, so the fuzzer reaches both sides.
    require(parsed.file.has_value() == withinFileLimits(reply.settings), "the file's limits");
    if (parsed.file) {
        checkSettingsFileRoundTrip(*parsed.file);
        require(parsed.file->settings == reply.settings, "a reply survives the file");
    }
}

// The block has no spare byte after the frequency, so the interval starts at 25 and the control
// flag is at 27, where the reply has them at 26 and 37.
void checkSettingsBlockLayout(const std::uint8_t* data, std::size_t size) {
    const auto bytes = exactCopy(data, size, kSettingsBlockSize);
    const std::uint8_t* b = bytes.get();
    const UnitSettings settings = decodeSettingsBlock(b);
    require(settings.intervalMinutes == bigEndian(b, 25), "block interval");
    require(settings.controlDisabled == (b[27] == 1), "block control flag");

    // Bytes 0 to 24 are laid out as in the reply.
    const auto reply = exactCopy(data, size, kSettingsReplySize);
    // The same input read as a reply. Interval and flag are left out of the comparison, since they
    // lie elsewhere in the two layouts.
    const UnitSettings fromReply = decodeSettingsReply(reply.get()).settings;
    require(settings.range == fromReply.range && settings.errorDuration == fromReply.errorDuration &&
                settings.shortCircuit == fromReply.shortCircuit &&
                settings.frequencyCode == fromReply.frequencyCode,
            "block and reply share bytes 0 to 24");

    auto encoded = std::make_unique<std::uint8_t[]>(kSettingsBlockSize);
    encodeSettingsBlock(settings, encoded.get());
    for (std::size_t i = 0; i < kSettingsBlockSize; ++i) {
        // Byte 25 is the interval's high byte here and must survive; only the flag is reduced to 1
        // or 0.
        const std::uint8_t expected = i == 27 ? (b[27] == 1 ? 1 : 0) : b[i];
        require(encoded[i] == expected, "encodeSettingsBlock(decodeSettingsBlock(x))");
    }
    require(decodeSettingsBlock(encoded.get()) == settings,
            "decodeSettingsBlock(encodeSettingsBlock(s)) == s");
}

// Four words and a checksum byte. Decoding never refuses a frame: it keeps both the received and
// the computed sum, and checksumMatches compares them.
void checkMeasurementFrame(const std::uint8_t* data, std::size_t size) {
    const auto bytes = exactCopy(data, size, kMeasurementFrameSize);
    const std::uint8_t* b = bytes.get();
    const MeasurementFrame frame = decodeMeasurementFrame(b);
    // The sum wraps at 256: four low bytes of 0xFF make 1020 = 0x3FC, which leaves 0xFC. The high
    // bytes take no part in it.
    const std::uint8_t lowBytesSum = static_cast<std::uint8_t>((b[1] + b[3] + b[5] + b[7]) & 0xFF);
    for (int line = 0; line < kLineCount; ++line) {
        require(frame.level[line] == bigEndian(b, 2 * line), "frame level");
    }
    require(frame.checksum == b[8], "frame checksum byte");
    require(frame.computedChecksum == lowBytesSum && measurementChecksum(b) == lowBytesSum,
            "checksum is the sum of the low bytes");
    require(frame.checksumMatches() == (b[8] == lowBytesSum), "checksumMatches");

    const auto encoded = encodeMeasurementFrame(frame.level);
    // Byte 8 is not compared with the input, because encoding computes a fresh checksum. A frame
    // that arrived with a wrong one therefore passes its check once encoded again.
    require(std::equal(encoded.begin(), encoded.begin() + 8, b), "encodeMeasurementFrame keeps the levels");
    require(encoded[8] == lowBytesSum, "encodeMeasurementFrame sums the low bytes");
    const MeasurementFrame again = decodeMeasurementFrame(encoded.data());
    require(again.checksumMatches() && again.level == frame.level, "an encoded frame passes its check");
}

void checkSettingsFile(const std::uint8_t* data, std::size_t size) {
    // The length is passed explicitly, so zero bytes inside the input reach the parser as well.
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SettingsFileParse parsed = parseSettingsFile(text);
    require(parsed.file.has_value() == !parsed.error, "a file or a reason, never both");
    // The key scan runs only on text Qt accepted; here it gets any bytes at all.
    const std::optional<QString> twice = firstDuplicateKey(text);
    // Refused text is done with here. Accepted text must also satisfy the key scan and the limits,
    // and only then is it written out and read back.
    if (parsed.file) {
        require(!twice, "an accepted file gives no key twice");
        require(withinFileLimits(parsed.file->settings), "an accepted file is within the limits");
        checkSettingsFileRoundTrip(*parsed.file);
    }
}

}  // namespace

// Called by libFuzzer under this exact name, hence the C linkage. It may run many times in one
// process, so the checks keep nothing between calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no first byte to use as a command. The other checks take any length.
    if (size > 0) {
        checkReplySizes(data[0]);
    }
    checkWord(data, size);
    checkReplyCheck(data, size);
    checkSettingsReplyLayout(data, size);
    checkSettingsBlockLayout(data, size);
    checkMeasurementFrame(data, size);
    checkSettingsFile(data, size);
    return 0;
}
