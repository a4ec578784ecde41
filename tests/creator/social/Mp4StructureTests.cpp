/*
 * Builds short MP4 byte strings in memory, writes each one to a file in a scratch folder and
 * checks the verdict of isCompleteMp4 on it. The two helpers put down whatever size the caller
 * states, so a case can claim a length that its bytes do not have. The accepted cases vary box
 * order and size encoding, and the rejected ones break a single rule of the layout each. A missing
 * path and a folder are tried last, outside the table.
 */
#include "creator/social/Mp4Structure.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vortisane::isCompleteMp4;

namespace
{
// The size is the total the header claims, its own 8 bytes included, and is not checked against
// the body: 16 for "ftyp" is 8 of header plus 8 of body.
std::string box (const char* type, juce::uint32 size, const std::string& body = {})
{
    std::string out;

    // MP4 sizes are big-endian, so the highest byte goes out first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char> ((size >> shift) & 0xff);

    return out + type + body;
}

std::string largeBox (const char* type, juce::uint64 size, const std::string& body)
{
    // A 32-bit size of 1 announces a 64-bit size after the type. The header is then 16 bytes, so
    // 20 covers it and a 4-byte body.
    std::string out = box (type, 1);

    for (int shift = 56; shift >= 0; shift -= 8)
        out += static_cast<char> ((size >> shift) & 0xff);

    return out + body;
}
} // namespace

TEST (Mp4Structure, OnlyBoxesThatTileTheFileWithAMovieAndMediaDataPass)
{
    // The length 8 is passed because the literal holds zero bytes; without it the string would end
    // after "isom".
    const std::string ftyp = box ("ftyp", 16, std::string ("isom\0\0\2\0", 8)), moov = box ("moov", 12, "abcd"),
                      mdat = box ("mdat", 10, "xy");

    const struct
    {
        const char* label;
        std::string bytes;
        bool complete;
    } cases[] {
        { "finished, movie first", ftyp + moov + mdat, true },
        { "finished, media data first", ftyp + mdat + moov, true },
        { "64-bit media data size", ftyp + moov + largeBox ("mdat", 20, "abcd"), true },
        { "last box runs to the end", ftyp + moov + box ("mdat", 0, "abcdef"), true },
        { "empty file", "", false },
        { "no movie box (encoder died before writing it)", ftyp + box ("free", 8) + box ("mdat", 0, "abcdef"), false },
        { "no media data", ftyp + moov, false },
        { "not an MP4 first", moov + ftyp + mdat, false },
        { "last box cut short", ftyp + moov + box ("mdat", 100, "xy"), false },
        { "bytes after the last box", ftyp + moov + mdat + "abc", false },
        { "box smaller than its header", ftyp + box ("moov", 4) + mdat, false },
        { "64-bit size cut short", ftyp + moov + box ("mdat", 1) + std::string (2, '\0'), false },
        { "three bytes of text", "mp4", false },
    };

    for (const auto& c : cases)
    {
        vortisane::testing::ScratchFolder scratch;
        const auto file = scratch.child ("video.mp4");
        ASSERT_TRUE (file.create()) << c.label;
        // The empty case keeps the zero-byte file made by create, so it tests an empty file and
        // not a missing one.
        ASSERT_TRUE (c.bytes.empty() || file.replaceWithData (c.bytes.data(), c.bytes.size())) << c.label;
        ASSERT_EQ (file.getSize(), static_cast<juce::int64> (c.bytes.size())) << c.label;
        EXPECT_EQ (isCompleteMp4 (file), c.complete) << c.label;
    }

    vortisane::testing::ScratchFolder scratch;
    EXPECT_FALSE (isCompleteMp4 (scratch.child ("missing.mp4")));
    EXPECT_FALSE (isCompleteMp4 (scratch.root())); // a folder
}
