// actorgen OUTPUT_DIR
// Draws our sample actor "Pellu", a round friendly character of 128 x 128
// pixels, and writes its palette, frame pixels, sounds and the description
// that actorbuild turns into actor.aal.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each frame is a full W x H canvas and main writes frames back to back, so every frame takes W*H
// bytes: 16384 at 128 x 128.
constexpr int W = 128, H = 128;
// The values double as palette indices: palette() writes one colour per value in this order. Clear
// is index 0, the index the description names as transparent and the value a fresh Canvas starts
// with.
enum Colour : uint8_t { Clear = 0, Outline, Body, Shade, White, Pupil, Mouth, Cheek, Yellow, Brown, BookRed, Paper, Grey, Light };

enum class Eyes { Open, Half, Closed };
enum class Lips { Smile, Open, O, Flat };
enum class Arm { Down, WaveUp, WaveDown, Up };
enum class Prop { None, Book, Pencil, Bang, Zzz };

// Every field defaults to the neutral standing pose. draw reads each field on its own, so a frame
// sets only the fields it needs through the pose() helper.
struct Pose {
    double scale = 1.0;
    // Pixel offsets of the whole figure from its usual centre. They are not multiplied by scale.
    int dx = 0, dy = 0;
    Eyes eyes = Eyes::Open;
    // Each unit moves the pupils 3*scale pixels. The animations use -1, 0 and 1.
    int lookX = 0, lookY = 0;
    Lips lips = Lips::Smile;
    Arm arm = Arm::Down;
    Prop prop = Prop::None;
    // Its meaning depends on prop: it picks the scribble pattern for Book, the pencil position and
    // the number of strokes for Pencil, a 2-pixel drop for Bang, and how many Z's show for Zzz.
    int propStep = 0;
    double squash = 1.0;  // vertical stretch of the body
};

// Holds one frame as palette indices in row-major order, all Clear at the start. Shapes are
// painted in call order and overwrite what lies under them, so the order of calls in draw sets the
// layering.
class Canvas {
public:
    Canvas() : px(W * H, Clear) {}
    // Points off the canvas are dropped, so shapes may reach past the edges without harm.
    void put(int x, int y, uint8_t c) {
        if (x >= 0 && x < W && y >= 0 && y < H) px[y * W + x] = c;
    }
    // Every pixel centre is tested against the normalised ellipse equation, with d below 1 meaning
    // inside. A ring whose depth is 1.8 pixels measured on the smaller radius gets edge and the
    // rest gets fill. Example: rx = ry = 42 gives a threshold of (1 - 1.8/42)^2, about 0.916, so
    // pixels between about 40.2 and 42 pixels from the centre are edge.
    void ellipse(double cx, double cy, double rx, double ry, uint8_t fill, uint8_t edge) {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const double d = std::pow((x + 0.5 - cx) / rx, 2) + std::pow((y + 0.5 - cy) / ry, 2);
                if (d <= 1.0) put(x, y, d > std::pow(1.0 - 1.8 / std::min(rx, ry), 2) ? edge : fill);
            }
        }
    }
    // Both corners are inclusive. A one-pixel border gets edge and the inside gets fill.
    void rect(int x0, int y0, int x1, int y1, uint8_t fill, uint8_t edge) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) put(x, y, (x == x0 || x == x1 || y == y0 || y == y1) ? edge : fill);
        }
    }
    // Dabs filled circles of diameter width at about two steps per pixel of length. Example: a
    // 10-pixel line gives steps = 21 and 22 dabs, from t = 0 to t = 1. Each dab is a full ellipse
    // pass over the canvas.
    void line(double x0, double y0, double x1, double y1, double width, uint8_t c) {
        const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, width / 2, c, c);
        }
    }
    std::vector<uint8_t> px;
};

// Paints back to front: feet, arms, body with shade and highlight, eyes and cheeks, mouth, and
// last the prop, so the prop covers the lower body and the body covers the inner ends of the arms.
std::vector<uint8_t> draw(const Pose& p) {
    Canvas c;
    const double s = p.scale;
    // The body centre sits 6 pixels below the canvas middle before the pose's offsets are added.
    const double cx = 64 + p.dx, cy = 70 + p.dy;
    // Below 0.05 the frame stays empty. Hide's last frame uses scale 0.001 and so is blank.
    if (s < 0.05) return c.px;
    // feet, arms, body, face
    c.ellipse(cx - 18 * s, cy + 44 * s, 12 * s, 6 * s, Brown, Outline);
    c.ellipse(cx + 18 * s, cy + 44 * s, 12 * s, 6 * s, Brown, Outline);
    const double shoulderY = cy + 4 * s;
    // The left arm always hangs down; only the right arm follows p.arm.
    c.line(cx - 40 * s, shoulderY, cx - 50 * s, shoulderY + 22 * s, 7 * s, Outline);
    switch (p.arm) {
        case Arm::Down: c.line(cx + 40 * s, shoulderY, cx + 50 * s, shoulderY + 22 * s, 7 * s, Outline); break;
        case Arm::WaveUp: c.line(cx + 40 * s, shoulderY, cx + 56 * s, shoulderY - 26 * s, 7 * s, Outline); break;
        case Arm::WaveDown: c.line(cx + 40 * s, shoulderY, cx + 58 * s, shoulderY - 10 * s, 7 * s, Outline); break;
        case Arm::Up: c.line(cx + 38 * s, shoulderY - 4 * s, cx + 44 * s, shoulderY - 36 * s, 7 * s, Outline); break;
    }
    // The height is stretched by squash and the width shrinks by its square root. Example at scale
    // 1 with squash 1.07: ry = 44.94 and rx is about 40.6.
    const double ry = 42 * s * p.squash, rx = 42 * s / std::sqrt(p.squash);
    c.ellipse(cx, cy, rx, ry, Body, Outline);
    // The shade is offset down and right and the Light highlight up and left. Both follow the
    // squashed radii.
    c.ellipse(cx + 10 * s, cy + 14 * s, rx * 0.55, ry * 0.45, Shade, Shade);
    c.ellipse(cx - 14 * s, cy - 18 * s, rx * 0.22, ry * 0.14, Light, Light);
    const double eyeY = cy - 8 * s;
    // One pass per eye, with side = -1 for the left eye and 1 for the right, mirrored 15*scale
    // pixels from the centre. The cheeks are drawn in the same pass.
    for (int side : {-1, 1}) {
        const double ex = cx + side * 15 * s;
        switch (p.eyes) {
            case Eyes::Open:
                c.ellipse(ex, eyeY, 9 * s, 11 * s, White, Outline);
                c.ellipse(ex + p.lookX * 3 * s, eyeY + p.lookY * 3 * s, 4 * s, 5 * s, Pupil, Pupil);
                break;
            case Eyes::Half:
                c.ellipse(ex, eyeY + 3 * s, 9 * s, 6 * s, White, Outline);
                c.ellipse(ex + p.lookX * 3 * s, eyeY + 4 * s, 4 * s, 3 * s, Pupil, Pupil);
                break;
            case Eyes::Closed: c.line(ex - 8 * s, eyeY + 2 * s, ex + 8 * s, eyeY + 2 * s, 2.5 * s, Outline); break;
        }
        c.ellipse(cx + side * 27 * s, cy + 8 * s, 6 * s, 4 * s, Cheek, Cheek);
    }
    const double my = cy + 14 * s;
    switch (p.lips) {
        case Lips::Smile:
            // Twenty-one dots trace a parabola: at i = ±10 the offset is 0 and at i = 0 it is
            // 100*0.05 = 5, so the centre sits 5*scale pixels below the ends and forms a U-shaped
            // smile.
            for (int i = -10; i <= 10; ++i) c.ellipse(cx + i * s, my + (100 - i * i) * 0.05 * s, 1.6 * s, 1.6 * s, Outline, Outline);
            break;
        case Lips::Open: c.ellipse(cx, my + 3 * s, 10 * s, 7 * s, Mouth, Outline); break;
        case Lips::O: c.ellipse(cx, my + 3 * s, 5 * s, 6 * s, Mouth, Outline); break;
        case Lips::Flat: c.line(cx - 8 * s, my + 3 * s, cx + 8 * s, my + 3 * s, 2.5 * s, Outline); break;
    }
    switch (p.prop) {
        case Prop::None: break;
        case Prop::Book:
            // An open book as a Paper rectangle with a BookRed border and a spine line down the
            // middle.
            c.rect(int(cx - 30 * s), int(cy + 18 * s), int(cx + 30 * s), int(cy + 40 * s), Paper, BookRed);
            c.line(cx, cy + 18 * s, cx, cy + 40 * s, 2 * s, BookRed);
            for (int l = 0; l < 3; ++l) {
                const double ly = cy + (24 + 5 * l) * s;
                // Text lines on each page. Their right ends vary with (l + propStep) modulo 3 on
                // the left page and modulo 2 on the right page, so each step shows a different
                // pattern.
                c.line(cx - 24 * s, ly, cx - (6 + 4 * ((l + p.propStep) % 3)) * s, ly, 1.5 * s, Grey);
                c.line(cx + 6 * s, ly, cx + (24 - 4 * ((l + p.propStep) % 2)) * s, ly, 1.5 * s, Grey);
            }
            break;
        case Prop::Pencil: {
            c.rect(int(cx - 26 * s), int(cy + 22 * s), int(cx + 26 * s), int(cy + 40 * s), Paper, Grey);
            // The tip moves 9*scale pixels right per step, from cx - 18*scale at step 0.
            const double tipX = cx - 18 * s + p.propStep * 9 * s;
            c.line(tipX, cy + 32 * s, tipX + 16 * s, cy + 12 * s, 4 * s, Yellow);
            c.ellipse(tipX, cy + 32 * s, 2 * s, 2 * s, Outline, Outline);
            // One short stroke per step already taken, spaced 9*scale apart, shows the writing
            // left behind the tip.
            for (int i = 0; i < p.propStep; ++i) c.line(cx - 22 * s + i * 9 * s, cy + 34 * s, cx - 15 * s + i * 9 * s, cy + 32 * s, 1.5 * s, Outline);
            break;
        }
        case Prop::Bang:
            // The exclamation bar and dot drop 2 unscaled pixels per step.
            c.rect(int(cx + 34 * s), int(cy - 62 * s + p.propStep * 2), int(cx + 42 * s), int(cy - 40 * s + p.propStep * 2), Yellow, Outline);
            c.ellipse(cx + 38 * s, cy - 33 * s + p.propStep * 2, 4 * s, 4 * s, Yellow, Outline);
            break;
        case Prop::Zzz:
            // Shows propStep % 3 + 1 Z's. Each one sits further up and right and is 2*scale larger
            // than the one before.
            for (int i = 0; i <= p.propStep % 3; ++i) {
                const double zx = cx + (30 + 10 * i) * s, zy = cy - (40 + 12 * i) * s, z = (4 + 2 * i) * s;
                c.line(zx - z, zy - z, zx + z, zy - z, 2, Outline);
                c.line(zx + z, zy - z, zx - z, zy + z, 2, Outline);
                c.line(zx - z, zy + z, zx + z, zy + z, 2, Outline);
            }
            break;
    }
    return c.px;
}

// Returns 256 entries of 4 bytes, 1024 in all. Entries 0 to 13 follow the Colour enum order;
// entries 14 to 255 are greys whose three channels each equal the index.
std::vector<uint8_t> palette() {
    const uint8_t base[][3] = {{255, 0, 255},  {36, 40, 64},   {96, 176, 236}, {66, 136, 206}, {255, 255, 255},
                               {20, 20, 28},   {206, 64, 86},  {250, 156, 176}, {250, 212, 64}, {150, 100, 52},
                               {200, 52, 52},  {244, 242, 232}, {150, 150, 160}, {190, 226, 250}};
    std::vector<uint8_t> out;
    for (int i = 0; i < 256; ++i) {
        if (i < 14) {
            out.insert(out.end(), {base[i][0], base[i][1], base[i][2], 0});
        } else {  // the rest a grey ramp, so that the palette is full
            const uint8_t g = static_cast<uint8_t>(i);
            out.insert(out.end(), {g, g, g, 0});
        }
    }
    return out;
}

// A short 16-bit mono WAVE: a tone gliding from f0 to f1 with a soft end.
std::vector<uint8_t> tone(double f0, double f1, double seconds) {
    // Example: 0.25 seconds gives n = 5512 samples, since 5512.5 is truncated, and 11024 bytes of
    // sample data.
    const unsigned rate = 22050, n = static_cast<unsigned>(rate * seconds);
    std::vector<uint8_t> out;
    // Writes the low `bytes` bytes of v, least significant byte first, as the WAVE header fields
    // need.
    auto put = [&out](uint32_t v, int bytes) { for (int i = 0; i < bytes; ++i) out.push_back((v >> (8 * i)) & 0xFF); };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: the 36 bytes of header that follow plus
    // the data.
    put(36 + n * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // fmt chunk: 16 bytes long, PCM format 1, one channel, the sample rate, byte rate rate*2,
    // block align 2, 16 bits per sample.
    put(16, 4); put(1, 2); put(1, 2); put(rate, 4); put(rate * 2, 4); put(2, 2); put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(n * 2, 4);
    double phase = 0;
    for (unsigned i = 0; i < n; ++i) {
        const double t = double(i) / n;
        // Phase is accumulated instead of computed from t, so the frequency can glide linearly
        // from f0 to f1 without jumps in the wave.
        phase += 2 * M_PI * (f0 + (f1 - f0) * t) / rate;
        // Rises linearly over the first 5% of the sound (t*20 reaches 1 at t = 0.05), then it is
        // scaled by 1 - t, which falls to zero at the end. Peak amplitude is about 0.95 * 9000.
        const double envelope = std::min(1.0, t * 20) * (1 - t);
        // Going through int16_t and then uint16_t keeps the two's-complement bits of negative
        // samples for the byte writer.
        put(static_cast<uint16_t>(static_cast<int16_t>(std::sin(phase) * envelope * 9000)), 2);
    }
    return out;
}

// One frame of an animation. duration and sound are written as the numbers of its frame line.
// sound refers to the sound lines main writes (1 to 4), and 0 is the default.
struct FrameSpec {
    Pose pose;
    int duration = 10;
    int sound = 0;
    std::string extra;  // branches and exit, in description words
};

struct AnimationSpec {
    std::string name;
    std::string kinds;
    std::string ret;  // "KIND NUMBER" or empty
    std::vector<FrameSpec> frames;
};

// A file that cannot be opened also fails the write, so both cases end in the exception.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Starts from the neutral Pose and applies only the changes the lambda makes.
Pose pose(std::function<void(Pose&)> change) {
    Pose p;
    change(p);
    return p;
}

std::vector<AnimationSpec> animations() {
    std::vector<AnimationSpec> list;
    // Returns the animation's 1-based position in the list. That is the number main gives its
    // pixel file (anim<N>.pix), and other animations' "return" words refer to it.
    auto add = [&list](std::string name, std::string kinds, std::string ret, std::vector<FrameSpec> frames) {
        list.push_back({std::move(name), std::move(kinds), std::move(ret), std::move(frames)});
        return static_cast<int>(list.size());
    };

    std::vector<FrameSpec> show, hide;
    // Show grows from 1/6 to full scale while rising from 40 pixels below its place. Hide does the
    // reverse with closed eyes. Show's first frame plays sound 1 and Hide's first frame plays
    // sound 2.
    for (int i = 1; i <= 6; ++i) {
        show.push_back({pose([i](Pose& p) { p.scale = i / 6.0; p.dy = (6 - i) * 8; }), 6, i == 1 ? 1 : 0, ""});
        hide.push_back({pose([i](Pose& p) { p.scale = (6 - i) / 6.0 + 0.001; p.dy = i * 8; p.eyes = Eyes::Closed; }), 6,
                        i == 1 ? 2 : 0, ""});
    }
    // The last Show frame is held 10 instead of 6.
    show.back().duration = 10;
    add("Show", "64", "", show);
    add("Hide", "32", "", hide);
    add("RestPose", "60", "", {{Pose{}, 10, 0, ""}});

    // Idle level 33
    add("Blink", "33", "", {{Pose{}, 30, 0, ""}, {pose([](Pose& p) { p.eyes = Eyes::Half; }), 4, 0, "exit 3"},
                           {pose([](Pose& p) { p.eyes = Eyes::Closed; }), 6, 0, ""}, {Pose{}, 20, 0, ""}});
    add("LookAround", "33", "",
        {{pose([](Pose& p) { p.lookX = -1; }), 15, 0, ""}, {pose([](Pose& p) { p.lookX = 1; }), 15, 0, "exit 4"},
         {pose([](Pose& p) { p.lookY = -1; }), 12, 0, "branch 30 0"}, {pose([](Pose& p) { p.lookX = 1; p.lookY = 1; }), 12, 0, ""},
         {Pose{}, 10, 0, ""}});
    add("Breathe", "33", "",
        {{Pose{}, 12, 0, ""}, {pose([](Pose& p) { p.squash = 1.04; p.dy = -1; }), 12, 0, ""},
         {pose([](Pose& p) { p.squash = 1.07; p.dy = -2; }), 16, 0, ""}, {pose([](Pose& p) { p.squash = 1.03; }), 12, 0, ""}});
    // Idle level 34
    const int yawnReturn = add("YawnReturn", "", "", {{pose([](Pose& p) { p.eyes = Eyes::Half; }), 10, 0, ""}, {Pose{}, 10, 0, ""}});
    add("Yawn", "34", "1 " + std::to_string(yawnReturn),
        {{pose([](Pose& p) { p.lips = Lips::O; }), 10, 0, ""}, {pose([](Pose& p) { p.lips = Lips::Open; p.eyes = Eyes::Closed; p.squash = 1.06; }), 30, 0, ""},
         {pose([](Pose& p) { p.lips = Lips::Flat; p.eyes = Eyes::Half; }), 15, 0, ""}});
    add("Stretch", "34", "",
        {{pose([](Pose& p) { p.arm = Arm::Up; p.squash = 1.08; }), 20, 0, ""}, {pose([](Pose& p) { p.arm = Arm::Up; p.squash = 1.12; p.eyes = Eyes::Closed; }), 25, 0, ""},
         {Pose{}, 10, 0, ""}});
    add("Hum", "34", "", {{pose([](Pose& p) { p.lips = Lips::O; p.dx = -2; }), 12, 0, ""}, {pose([](Pose& p) { p.lips = Lips::O; p.dx = 2; }), 12, 0, "branch 50 0"}, {Pose{}, 8, 0, ""}});
    // Idle level 35: asleep until something wakes the character
    add("Sleep", "35", "2 0",
        {{pose([](Pose& p) { p.eyes = Eyes::Half; }), 15, 0, ""},
         {pose([](Pose& p) { p.eyes = Eyes::Closed; p.prop = Prop::Zzz; p.propStep = 0; p.lips = Lips::Flat; }), 30, 0, "exit 4"},
         {pose([](Pose& p) { p.eyes = Eyes::Closed; p.prop = Prop::Zzz; p.propStep = 1; p.squash = 1.03; p.lips = Lips::Flat; }), 30, 0, "exit 4"},
         {pose([](Pose& p) { p.eyes = Eyes::Closed; p.prop = Prop::Zzz; p.propStep = 2; p.lips = Lips::Flat; }), 30, 0, "branch 100 1 exit 4"},
         {pose([](Pose& p) { p.eyes = Eyes::Half; }), 12, 0, ""}});
    // Added before Doze for the same reason: Doze's return words name WakeUp's number.
    const int wakeUp = add("WakeUp", "", "", {{pose([](Pose& p) { p.eyes = Eyes::Half; }), 12, 0, ""}, {Pose{}, 10, 0, ""}});
    add("Doze", "35", "1 " + std::to_string(wakeUp),
        {{pose([](Pose& p) { p.eyes = Eyes::Half; p.dy = 2; }), 25, 0, ""}, {pose([](Pose& p) { p.eyes = Eyes::Closed; p.dy = 4; }), 40, 0, ""}});

    // Moves by direction: lean towards the target, looping until stopped.
    const struct { const char* name; int kind, x, y; } moves[] = {
        {"MoveDown", 46, 0, 1},  {"MoveDownRight", 47, 1, 1}, {"MoveDownLeft", 48, -1, 1}, {"MoveRight", 49, 1, 0},
        {"MoveLeft", 50, -1, 0}, {"MoveUp", 51, 0, -1},       {"MoveUpRight", 52, 1, -1},  {"MoveUpLeft", 53, -1, -1}};
    // One looping lean per direction. Frames 2 and 3 shift the body by 4 and then 6 pixels along
    // the direction (frame 2 also 3 pixels up) while the pupils look that way.
    for (const auto& m : moves) {
        // The lambdas capture these copies by value. pose() calls each lambda at once, so the
        // values are used right away.
        const int x = m.x, y = m.y;
        add(m.name, std::to_string(m.kind), "",
            {{pose([x, y](Pose& p) { p.lookX = x; p.lookY = y; }), 8, 0, ""},
             {pose([x, y](Pose& p) { p.lookX = x; p.lookY = y; p.dx = x * 4; p.dy = y * 4 - 3; }), 8, 0, "exit 3"},
             {pose([x, y](Pose& p) { p.lookX = x; p.lookY = y; p.dx = x * 6; p.dy = y * 6; p.squash = 0.96; }), 8, 0, "branch 100 1 exit 3"},
             {pose([x, y](Pose& p) { p.lookX = x; p.lookY = y; }), 8, 0, ""}});
    }

    // The special groups: base, continued and return.
    add("GetAttention", "", "",
        {{pose([](Pose& p) { p.arm = Arm::WaveUp; p.lips = Lips::Open; }), 10, 3, ""},
         {pose([](Pose& p) { p.arm = Arm::WaveDown; p.lips = Lips::Open; p.prop = Prop::Bang; }), 10, 0, ""},
         {pose([](Pose& p) { p.arm = Arm::WaveUp; p.prop = Prop::Bang; p.propStep = 1; }), 10, 0, ""}});
    add("GetAttentionContinued", "", "",
        {{pose([](Pose& p) { p.arm = Arm::WaveDown; p.prop = Prop::Bang; }), 10, 0, ""}, {pose([](Pose& p) { p.arm = Arm::WaveUp; p.prop = Prop::Bang; p.propStep = 1; }), 10, 0, ""}});
    add("GetAttentionReturn", "", "", {{pose([](Pose& p) { p.arm = Arm::WaveDown; }), 8, 0, ""}, {Pose{}, 8, 0, ""}});
    add("Read", "", "",
        {{pose([](Pose& p) { p.prop = Prop::Book; p.lookY = 1; }), 15, 0, ""}, {pose([](Pose& p) { p.prop = Prop::Book; p.propStep = 1; p.lookY = 1; p.lookX = 1; }), 15, 0, ""}});
    add("ReadContinued", "", "",
        {{pose([](Pose& p) { p.prop = Prop::Book; p.propStep = 2; p.lookY = 1; p.lookX = -1; }), 15, 0, ""}, {pose([](Pose& p) { p.prop = Prop::Book; p.lookY = 1; p.lookX = 1; }), 15, 0, ""}});
    add("ReadReturn", "", "", {{pose([](Pose& p) { p.prop = Prop::Book; p.eyes = Eyes::Half; }), 8, 0, ""}, {Pose{}, 8, 0, ""}});
    add("Write", "", "",
        {{pose([](Pose& p) { p.prop = Prop::Pencil; p.lookY = 1; }), 12, 4, ""}, {pose([](Pose& p) { p.prop = Prop::Pencil; p.propStep = 2; p.lookY = 1; }), 12, 0, ""}});
    add("WriteContinued", "", "",
        {{pose([](Pose& p) { p.prop = Prop::Pencil; p.propStep = 3; p.lookY = 1; }), 12, 4, ""}, {pose([](Pose& p) { p.prop = Prop::Pencil; p.propStep = 4; p.lookY = 1; }), 12, 0, ""}});
    add("WriteReturn", "", "", {{pose([](Pose& p) { p.prop = Prop::Pencil; p.propStep = 4; }), 8, 0, ""}, {Pose{}, 8, 0, ""}});
    // A greeting that always leaves through its exit branch.
    add("Greet", "1", "2 0",
        {{pose([](Pose& p) { p.arm = Arm::WaveUp; p.lips = Lips::Open; }), 10, 0, "exit 4"},
         {pose([](Pose& p) { p.arm = Arm::WaveDown; p.lips = Lips::Open; }), 10, 0, "exit 4"},
         {pose([](Pose& p) { p.arm = Arm::WaveUp; }), 10, 0, "branch 40 0"},
         {pose([](Pose& p) { p.arm = Arm::WaveDown; }), 10, 0, ""},
         {Pose{}, 10, 0, ""}});
    return list;
}

}  // namespace

// Returns 2 on wrong usage and 1 if any file cannot be written. The palette and sounds are written
// first, then one pixel file per animation, and the description last.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: actorgen OUTPUT_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    try {
        writeFile(dir + "/palette.bin", palette());
        writeFile(dir + "/show.wav", tone(440, 880, 0.25));
        writeFile(dir + "/hide.wav", tone(880, 440, 0.25));
        writeFile(dir + "/ding.wav", tone(1320, 1320, 0.15));
        writeFile(dir + "/scribble.wav", tone(2400, 1800, 0.12));
        std::ostringstream d;
        // The header fixes the frame size, makes index 0 (Clear) transparent and binds sound
        // numbers 1 to 4 to the tone files written above, which FrameSpec.sound refers to.
        d << "# Pellu, the sample actor\nsize " << W << " " << H << "\ntransparent 0\npalette palette.bin\n"
          << "sound 1 show.wav\nsound 2 hide.wav\nsound 3 ding.wav\nsound 4 scribble.wav\n";
        const auto list = animations();
        // Each animation's frames are drawn in order and joined into one file of frames times W*H
        // bytes. Example: Show's six frames give 98304 bytes.
        for (size_t i = 0; i < list.size(); ++i) {
            const AnimationSpec& a = list[i];
            std::vector<uint8_t> pixels;
            for (const FrameSpec& f : a.frames) {
                const auto frame = draw(f.pose);
                pixels.insert(pixels.end(), frame.begin(), frame.end());
            }
            // Named by the 1-based position, the same number add() returned for this animation.
            const std::string file = "anim" + std::to_string(i + 1) + ".pix";
            writeFile(dir + "/" + file, pixels);
            d << "animation " << a.name << "\n";
            if (!a.kinds.empty()) d << "  kinds " << a.kinds << "\n";
            if (!a.ret.empty()) d << "  return " << a.ret << "\n";
            d << "  pixels " << file << "\n";
            // The extra words are written after the sound number unchanged. An empty extra leaves
            // a trailing space.
            for (const FrameSpec& f : a.frames) d << "  frame " << f.duration << " " << f.sound << " " << f.extra << "\n";
            d << "end\n";
        }
        // The description is written only after every pixel file has been written.
        std::ofstream out(dir + "/actor.txt");
        out << d.str();
        if (!out) throw std::runtime_error("cannot write the description");
    } catch (const std::exception& e) {
        std::cerr << "actorgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
