// actorbuild DESCRIPTION OUTPUT.c
// Reads an actor description and writes the C source of the actor library:
// the actor record behind GetActorInfo and the resource table with the
// compressed animations and the WAVE sounds. CMake compiles the source into
// the shared object.
//
// Description, one statement a line, '#' starts a comment; file names are
// relative to the description's folder:
//   size W H               frame size
//   transparent INDEX      transparent palette index
//   palette FILE           1024 bytes: 256 x (red, green, blue, flags)
//   colour INDEX R G B     one palette entry
//   version N              record version (200 unless given)
//   sound ID FILE          a WAVE file, stored as WAVE resource ID
//   animation NAME         starts an animation (name up to 50 characters)
//     kinds K...           animation kinds 0 to 79
//     return KIND NUMBER   ReturnKind and ReturnAnimation
//     pixels FILE          N x W x H palette indices, frame after frame, top row first
//     pixels fill INDEX    every pixel of every frame INDEX
//     pixels hex B...      the pixels given in hexadecimal
//     frame DURATION SOUND [branch PERCENT TARGET]... [exit TARGET]
//   end
#include "LzrwCompress.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One frame's entry: its duration, a sound number, up to four (percent, target) branches, and an
// exit flag with its target. When several exit words are given, the last one wins.
struct Frame {
    unsigned duration = 0, sound = 0;
    std::vector<std::pair<unsigned, unsigned>> branches;
    bool exit = false;
    unsigned exitTarget = 0;
};

// fill stays -1 unless "pixels fill" was given. In that case the pixels are rebuilt from it after
// the whole description is read, because only then are the frame count and frame size known.
struct Animation {
    std::string name;
    std::vector<unsigned> kinds;
    unsigned returnKind = 0, returnAnimation = 0;
    std::vector<uint8_t> pixels;
    int fill = -1;
    std::vector<Frame> frames;
};

// version is 200 unless given. palette holds 256 four-byte entries. sounds keeps (id, WAVE file
// bytes) in the order the statements appear.
struct Actor {
    unsigned width = 0, height = 0, transparent = 0, version = 200;
    std::vector<uint8_t> palette;
    std::vector<std::pair<unsigned, std::vector<uint8_t>>> sounds;
    std::vector<Animation> animations;
};

// Messages start with the place given, a path or a path and line, so errors point into the
// description.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reading into a signed 64-bit value lets a negative word fail the range check instead of
// wrapping. A missing or non-numeric word also fails; "-1" and 256 against a limit of 255 are both
// refused.
unsigned number(std::istringstream& words, const std::string& where, unsigned limit) {
    long long v = -1;
    if (!(words >> v) || v < 0 || v > limit) fail(where, "expected a number from 0 to " + std::to_string(limit));
    return static_cast<unsigned>(v);
}

Actor readDescription(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    // File names are resolved against the part of the path before the last '/'. "actors/cat.txt"
    // gives "actors", and a bare name gives ".".
    const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    Actor actor;
    Animation* current = nullptr;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const std::string where = path + ":" + std::to_string(lineNo);
        if (line.find('#') != std::string::npos) line.erase(line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "size") {
            actor.width = number(words, where, 4096);
            actor.height = number(words, where, 4096);
        } else if (word == "transparent") {
            actor.transparent = number(words, where, 255);
        } else if (word == "version") {
            actor.version = number(words, where, 65535);
        } else if (word == "palette") {
            words >> word;
            actor.palette = readFile(folder + "/" + word);
            if (actor.palette.size() != 1024) fail(where, "a palette has 1024 bytes");
        } else if (word == "colour") {
            // A colour statement before any palette starts from 1024 zero bytes. Entry INDEX takes
            // bytes 4*INDEX to 4*INDEX+2 and leaves its flags byte alone; index 3 writes bytes 12,
            // 13 and 14. A later palette statement replaces the whole table.
            if (actor.palette.empty()) actor.palette.assign(1024, 0);
            const unsigned index = number(words, where, 255);
            for (unsigned c = 0; c < 3; ++c) actor.palette[index * 4 + c] = static_cast<uint8_t>(number(words, where, 255));
        } else if (word == "sound") {
            const unsigned id = number(words, where, 65535);
            words >> word;
            actor.sounds.emplace_back(id, readFile(folder + "/" + word));
        } else if (word == "animation") {
            // The name is the rest of the line with leading blanks skipped and trailing blanks,
            // tabs and carriage returns cut, so it may contain spaces.
            std::getline(words >> std::ws, word);
            word.erase(word.find_last_not_of(" \t\r") + 1);
            if (word.empty() || word.size() > 50) fail(where, "an animation name has 1 to 50 characters");
            actor.animations.emplace_back();
            // The pointer always refers to the newest element, so a reallocation by a later
            // emplace_back cannot leave it pointing at moved storage.
            current = &actor.animations.back();
            current->name = word;
        } else if (word == "end") {
            current = nullptr;
        } else if (current == nullptr) {
            // Global statements are tested first, so only animation statements reach this check.
            // They are refused outside an animation block.
            fail(where, "'" + word + "' outside an animation");
        } else if (word == "kinds") {
            while (words >> std::ws, !words.eof()) current->kinds.push_back(number(words, where, 79));
        } else if (word == "return") {
            current->returnKind = number(words, where, 255);
            current->returnAnimation = number(words, where, 65535);
        } else if (word == "pixels") {
            words >> word;
            // "fill" only records the index. "hex" appends values until a word fails to read as
            // hexadecimal. Any other word names a file whose bytes replace the pixels.
            if (word == "fill") {
                current->fill = static_cast<int>(number(words, where, 255));
            } else if (word == "hex") {
                unsigned v = 0;
                while (words >> std::hex >> v) current->pixels.push_back(static_cast<uint8_t>(v));
            } else {
                current->pixels = readFile(folder + "/" + word);
            }
        } else if (word == "frame") {
            Frame frame;
            // The duration is kept within a byte and the sound within 16 bits, matching the sizes
            // they are written with.
            frame.duration = number(words, where, 255);
            frame.sound = number(words, where, 65535);
            while (words >> word) {
                if (word == "branch") {
                    const unsigned percent = number(words, where, 255);
                    frame.branches.emplace_back(percent, number(words, where, 255));
                } else if (word == "exit") {
                    frame.exit = true;
                    frame.exitTarget = number(words, where, 255);
                } else {
                    fail(where, "unknown frame word '" + word + "'");
                }
            }
            // animationData keeps exactly four branch slots per frame.
            if (frame.branches.size() > 4) fail(where, "a frame has at most four branches");
            current->frames.push_back(frame);
        } else {
            fail(where, "unknown statement '" + word + "'");
        }
    }
    if (actor.palette.empty()) actor.palette.assign(1024, 0);
    for (Animation& a : actor.animations) {
        const size_t n = a.frames.size();
        // A fill overrides any pixels given and yields frames x width x height bytes; three 32 x
        // 32 frames, for example, give 3072.
        if (a.fill >= 0) a.pixels.assign(n * actor.width * actor.height, static_cast<uint8_t>(a.fill));
        if (n < 1 || n > 256) fail(path, a.name + ": an animation has 1 to 256 frames");
        if (a.pixels.size() != n * actor.width * actor.height) fail(path, a.name + ": pixels do not match frames x size");
    }
    return actor;
}

// Little-endian, low byte first, as put32 also writes.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

// The decompressed animation: tables, then the frame strip row by row.
std::vector<uint8_t> animationData(const Actor& actor, const Animation& a) {
    const size_t n = a.frames.size(), w = actor.width, h = actor.height;
    std::vector<uint8_t> out;
    put32(out, static_cast<uint32_t>(n));
    for (const Frame& f : a.frames) put16(out, f.sound);
    for (const Frame& f : a.frames) out.push_back(static_cast<uint8_t>(f.duration));
    for (const Frame& f : a.frames) {
        for (size_t b = 0; b < 4; ++b) {
            // Branch slots a frame does not use are written as zeros.
            out.push_back(b < f.branches.size() ? f.branches[b].first : 0);
            out.push_back(b < f.branches.size() ? f.branches[b].second : 0);
        }
    }
    for (const Frame& f : a.frames) {
        out.push_back(f.exit ? 1 : 0);
        out.push_back(static_cast<uint8_t>(f.exitTarget));
    }
    for (size_t y = 0; y < h; ++y) {
        for (size_t f = 0; f < n; ++f) {
            const uint8_t* row = a.pixels.data() + (f * h + y) * w;
            out.insert(out.end(), row, row + w);
        }
    }
    return out;
}

// Animation i is stored as resource 1000 + i. The record and main both use this, so each record
// entry names its compressed data.
constexpr unsigned kFirstAnimationResource = 1000;

// Layout: version, a 21-byte tag field, width, height, two fixed 16-bit values, the 1024-byte
// palette, the transparent index, the animation count, then 66 bytes per animation. The part
// before the animations is 1058 bytes.
std::vector<uint8_t> actorRecord(const Actor& actor) {
    std::vector<uint8_t> out;
    put16(out, actor.version);
    const char tag[] = "Pellumo actor";  // the 21 bytes the reader skips
    for (size_t i = 0; i < 21; ++i) out.push_back(i < sizeof(tag) - 1 ? tag[i] : 0);
    put16(out, actor.width);
    put16(out, actor.height);
    put16(out, 0x300);
    put16(out, 256);
    out.insert(out.end(), actor.palette.begin(), actor.palette.end());
    out.push_back(static_cast<uint8_t>(actor.transparent));
    put16(out, static_cast<unsigned>(actor.animations.size()));
    for (size_t i = 0; i < actor.animations.size(); ++i) {
        const Animation& a = actor.animations[i];
        out.push_back(static_cast<uint8_t>(a.name.size()));
        // The name length comes first, then the name padded with zeros to 50 bytes.
        for (size_t c = 0; c < 50; ++c) out.push_back(c < a.name.size() ? a.name[c] : 0);
        put16(out, kFirstAnimationResource + static_cast<unsigned>(i));
        uint8_t kinds[10] = {};
        // Kind k sets bit k % 8 of byte k / 8; kind 13 sets bit 5 of byte 1. The limit of 79 keeps
        // k within the ten bytes, and repeated kinds do nothing extra.
        for (unsigned k : a.kinds) kinds[k / 8] |= 1 << (k % 8);
        out.insert(out.end(), kinds, kinds + 10);
        out.push_back(static_cast<uint8_t>(a.returnKind));
        put16(out, a.returnAnimation);
    }
    return out;
}

// type is written in an 8-byte field, cut or padded with zeros.
struct Resource {
    std::string type;
    unsigned id;
    std::vector<uint8_t> bytes;
};

// An 8-byte magic, the count and the total size, then one 20-byte entry per resource (type, id,
// offset, size), then the data, each padded to 4 bytes. Resources of 5 and 8 bytes get offsets 56
// and 64, and the total is 72.
std::vector<uint8_t> resourceTable(const std::vector<Resource>& resources) {
    std::vector<uint8_t> out{'P', 'L', 'M', 'R', 'S', 'R', 'C', '1'};
    put32(out, static_cast<uint32_t>(resources.size()));
    put32(out, 0);  // the total, filled in below
    // The first data offset is just past the 16-byte header and the entries. Each entry records
    // the unpadded size, while the offset steps by the padded size.
    size_t offset = 16 + 20 * resources.size();
    for (const Resource& r : resources) {
        for (size_t c = 0; c < 8; ++c) out.push_back(c < r.type.size() ? r.type[c] : 0);
        put32(out, r.id);
        put32(out, static_cast<uint32_t>(offset));
        put32(out, static_cast<uint32_t>(r.bytes.size()));
        offset += (r.bytes.size() + 3) / 4 * 4;
    }
    for (const Resource& r : resources) {
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
        while (out.size() % 4) out.push_back(0);
    }
    const uint32_t total = static_cast<uint32_t>(out.size());
    std::memcpy(out.data() + 12, &total, 4);  // little-endian hosts only, as the libraries are
    return out;
}

// Emits a C array sized to the bytes and aligned to 8, with decimal values 24 to a line. The
// trailing comma after the last value is valid C.
void writeArray(std::ostream& out, const char* declaration, const std::vector<uint8_t>& bytes) {
    out << declaration << "[" << bytes.size() << "] __attribute__((aligned(8))) = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\n";
}

}  // namespace

// Exits with 2 on wrong usage, 1 on any error while reading, building or writing, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: actorbuild DESCRIPTION OUTPUT.c\n";
        return 2;
    }
    try {
        const Actor actor = readDescription(argv[1]);
        std::vector<Resource> resources;
        for (size_t i = 0; i < actor.animations.size(); ++i) {
            // Animations are compressed and come first, with ids from 1000; WAVE sounds follow
            // unchanged, in the order they were described.
            resources.push_back({"#10", kFirstAnimationResource + static_cast<unsigned>(i),
                                 actorbuild::CompressStream(animationData(actor, actor.animations[i]))});
        }
        for (const auto& [id, wave] : actor.sounds) resources.push_back({"WAVE", id, wave});

        // The whole source is built in memory, so a description error ends the run before the
        // output file is opened.
        std::ostringstream source;
        source << "/* Generated by actorbuild from " << argv[1] << ". */\n";
        writeArray(source, "static const unsigned char ActorInfo", actorRecord(actor));
        // Exported so the loader can find the record through GetActorInfo, as it can the resource
        // table.
        source << "__attribute__((visibility(\"default\"))) const void* GetActorInfo(void) { return ActorInfo; }\n";
        writeArray(source, "__attribute__((visibility(\"default\"))) const unsigned char PellumoResources",
                   resourceTable(resources));
        std::ofstream out(argv[2], std::ios::binary);
        out << source.str();
        // The stream state covers both a file that could not be opened and a failed write.
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "actorbuild: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
