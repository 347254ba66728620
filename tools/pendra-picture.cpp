// pendra-picture: steps one of the large worlds without a display and draws its bodies into
// a picture (binary PPM; ImageMagick's `convert` makes a PNG of it). The pictures in
// docs/performance.md are made with it.

#include "app/framework/LargeWorlds.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/common/peTrig.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/solver/peSolverSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds a chosen large world, steps it with no display and rasterises its bodies into a binary
// PPM. Data runs from ReadOptions through a peWorld into a Canvas. The canvas's frame is fixed
// from the dynamic bodies before the first step, so the picture shows how they have moved since.
// DrawBodies turns each fixture into a convex polygon in pixels, which FillConvex paints twice to
// leave a dark rim. Canvas::Put drops pixels outside the frame, so a body that has left it is cut
// off. main returns 2 for a usage error, 1 for a failed run and 0 otherwise.
struct Colour
{
    // Red, green, blue, one byte each, is the layout of a P6 pixel. WritePpm writes these structs
    // just as they lie in memory, so another field or another order here would spoil the image.
    unsigned char r, g, b;
};

// World rectangle to pixels: y up in the world, down in the picture.
struct Canvas
{
    int width, height;
    float left, bottom, scale; // metres at pixel (0, height), pixels per metre
    // Row by row from the top of the picture. It must hold width * height entries before the first
    // Put, which checks coordinates against width and height and not against the vector's size.
    std::vector<Colour> pixels;

    void Put(int x, int y, Colour c)
    {
        if (x >= 0 && x < width && y >= 0 && y < height)
        {
            // The factors are widened before the multiplication, so the index of a large picture
            // is not limited by the range of int.
            pixels[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    }
    float PixelX(float x) const { return (x - left) * scale; }
    // With height 600, bottom -2 and scale 10, world y = -2 gives 600, just below the last row,
    // and y = 8 gives 600 - 100 = 500.
    float PixelY(float y) const { return float(height) - (y - bottom) * scale; }
};

// Fills a convex polygon given in pixels; points exactly on the edge count as inside.
void FillConvex(Canvas* canvas, const std::vector<peVec2>& points, Colour fill)
{
    // Reads points[0] at once, so the polygon must have at least one point.
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const peVec2& p : points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The pixels come out in the picture's orientation, which mirrors the winding.
    const size_t n = points.size();
    // Only the polygon's bounding box is scanned, cut to the canvas. Without the cut, a body flung
    // far away would cost a loop over all the pixels it could cover there.
    for (int y = std::max(0, int(minY)); y <= std::min(canvas->height - 1, int(maxY)); ++y)
    {
        for (int x = std::max(0, int(minX)); x <= std::min(canvas->width - 1, int(maxX)); ++x)
        {
            // A pixel is tested at its middle, so a shape that covers no pixel centre leaves no
            // mark.
            peVec2 centre(float(x) + 0.5f, float(y) + 0.5f);
            bool inside = true;
            for (size_t i = 0; i < n && inside; ++i)
            {
                const peVec2& a = points[i];
                const peVec2& b = points[(i + 1) % n];
                // A world triangle (0,0), (1,0), (0,1) at scale 10 and height 10 becomes (0,10),
                // (10,10), (0,0). For the centre (2.5, 7.5) and the first edge, the cross product
                // is 10 * -2.5 = -25, so inside means zero or less. Points in the opposite winding
                // would fill next to nothing.
                inside = peCross(b - a, centre - a) <= 0.0f;
            }
            if (inside)
            {
                canvas->Put(x, y, fill);
            }
        }
    }
}

void DrawHorizontal(Canvas* canvas, float y, Colour c)
{
    int row = int(canvas->PixelY(y));
    // Draws x = 0 to 8 one by one, then jumps from 8 to 12, so each dash is nine pixels long and
    // each gap three.
    for (int x = 0; x < canvas->width; x += (x % 12 < 8) ? 1 : 4)
    {
        canvas->Put(x, row, c);
    }
}

// Takes every fixture to pixels in one winding, the one FillConvex expects, whatever the shape.
// Later fixtures paint over earlier ones, so the order of the body list decides what lies on top.
void DrawBodies(Canvas* canvas, const peWorld& world)
{
    const Colour ground = {90, 90, 90};
    const Colour box = {214, 150, 70};
    const Colour asleep = {150, 150, 190};
    for (const peBody* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const peTransform& xf = body->GetTransform();
        // Kinematic bodies get the ground colour too, since the test is for not being dynamic.
        Colour fill = body->GetType() != pe_dynamicBody ? ground : body->IsAwake() ? box : asleep;
        for (const peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            std::vector<peVec2> points;
            if (f->GetType() == peShape::e_polygon)
            {
                const pePolygonShape* polygon = static_cast<const pePolygonShape*>(f->GetShape());
                for (int32 i = 0; i < polygon->m_count; ++i)
                {
                    // Vertices are local to the body: the transform takes them to the world, then
                    // the canvas to pixels. Their order is kept, because FillConvex depends on it.
                    peVec2 p = peMul(xf, polygon->m_vertices[i]);
                    points.push_back(peVec2(canvas->PixelX(p.x), canvas->PixelY(p.y)));
                }
            }
            else if (f->GetType() == peShape::e_circle)
            {
                const peCircleShape* circle = static_cast<const peCircleShape*>(f->GetShape());
                peVec2 c = peMul(xf, circle->m_p);
                // A circle becomes a 16-sided polygon with a corner every 22.5 degrees. Its
                // corners lie on the circle, so it is drawn slightly small. The angle grows, which
                // runs counter-clockwise in the world.
                for (int32 i = 0; i < 16; ++i)
                {
                    float32 angle = 2.0f * pe_piValue * float32(i) / 16.0f;
                    peVec2 p = c + circle->m_radius * peVec2(peCos(angle), peSin(angle));
                    points.push_back(peVec2(canvas->PixelX(p.x), canvas->PixelY(p.y)));
                }
            }
            else
            {
                // Edges and chains: the ground line, two pixels thick.
                peAABB box;
                f->GetShape()->ComputeAABB(&box, xf, 0);
                // The band lies at the middle height of the shape's bounding box, so a sloping
                // edge is drawn level.
                float y = canvas->PixelY(0.5f * (box.lowerBound.y + box.upperBound.y));
                points = {peVec2(canvas->PixelX(box.lowerBound.x), y - 1.0f),
                          peVec2(canvas->PixelX(box.upperBound.x), y - 1.0f),
                          peVec2(canvas->PixelX(box.upperBound.x), y + 1.0f),
                          peVec2(canvas->PixelX(box.lowerBound.x), y + 1.0f)};
                // The corners above are listed in pixels, where y already runs down, so they miss
                // the flip that the other shapes get. Unreversed, FillConvex would find no pixel
                // inside.
                std::reverse(points.begin(), points.end());
            }
            const Colour outline = {static_cast<unsigned char>(fill.r / 2),
                                    static_cast<unsigned char>(fill.g / 2),
                                    static_cast<unsigned char>(fill.b / 2)};
            // The first pass covers the whole shape in half brightness, such as (107, 75, 35) for
            // a box. The second covers all but the rim.
            FillConvex(canvas, points, outline);
            // The inside a pixel in from the outline, so that neighbours stay apart.
            peVec2 centre(0.0f, 0.0f);
            for (const peVec2& p : points)
            {
                centre += p;
            }
            // The mean of the corners lies inside a convex polygon, so moving a corner towards it
            // moves the corner inwards.
            centre *= 1.0f / float32(points.size());
            for (peVec2& p : points)
            {
                peVec2 in = centre - p;
                float32 length = in.Length();
                // Moves the corner exactly one pixel. A corner within one pixel of the centre
                // stays put, which keeps tiny shapes from turning inside out and avoids a division
                // by zero.
                p += (length > 1.0f ? 1.0f / length : 0.0f) * in;
            }
            FillConvex(canvas, points, fill);
        }
    }
}

bool WritePpm(const Canvas& canvas, const char* path)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", canvas.width, canvas.height);
    size_t written = std::fwrite(canvas.pixels.data(), sizeof(Colour), canvas.pixels.size(), file);
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written == canvas.pixels.size();
}

const char* const usage =
    "usage: pendra-picture --world NAME --steps N --out FILE.ppm\n"
    "       [--solver sequential-impulse|soft-step] [--substeps N]\n"
    "       [--vel-iters N] [--pos-iters N] [--width PIXELS]\n"
    "draws one of the large worlds after N steps at 60 Hz; a dashed line marks\n"
    "how high the bodies reached at the start; sleeping bodies are drawn blue-grey\n";

// A usage error: the reason, the usage, status 2.
int Usage(const std::string& reason)
{
    std::fprintf(stderr, "pendra-picture: %s\n%s", reason.c_str(), usage);
    return 2;
}

std::string LargeWorldNames()
{
    std::string names;
    // The table has no count; an entry with a null name ends it.
    for (const LargeWorld* entry = g_largeWorlds; entry->name != nullptr; ++entry)
    {
        names += std::string(names.empty() ? "'" : ", '") + entry->name + "'";
    }
    return names;
}

// A whole number from lower to upper, all of the text.
bool ReadWhole(const char* text, long lower, long upper, int* value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    // Refuses empty text (end == text), trailing characters as in "12x", overflow and values out
    // of range. *value is written only on success, so a default survives a failure.
    if (end == text || *end != '\0' || errno != 0 || parsed < lower || parsed > upper)
    {
        return false;
    }
    *value = int(parsed);
    return true;
}

// What the command line asks for.
struct PictureOptions
{
    const char* name = nullptr;
    const char* out = nullptr;
    const LargeWorld* entry = nullptr;
    // -1 means not given. ReadWhole accepts nothing below 0 for --steps, so the command line
    // cannot produce it.
    int steps = -1;
    int width = 1200;
    int velocityIterations = 8;
    int positionIterations = 3;
    peSolverSettings solver;
};

// Returns the exit status of --help or of a usage error already reported, or -1 to draw.
int ReadOptions(int argc, char** argv, PictureOptions* options)
{
    // Help is honoured only as the sole argument; among others it is reported as an unknown
    // option.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::fputs(usage, stdout);
        return 0;
    }
    struct WholeOption
    {
        const char* name;
        int* value;
        long lower, upper;
    };
    // Each row points into *options, so ReadWhole stores the number in place. A new whole-number
    // option needs only a row here and a line in the usage text.
    const WholeOption wholeOptions[] = {{"--steps", &options->steps, 0, 1000000},
                                        {"--width", &options->width, 16, 8000},
                                        {"--vel-iters", &options->velocityIterations, 1, 500},
                                        {"--pos-iters", &options->positionIterations, 0, 100},
                                        {"--substeps", &options->solver.subSteps, 1, 64}};
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        const WholeOption* whole = nullptr;
        for (const WholeOption& option : wholeOptions)
        {
            whole = std::strcmp(option.name, arg) == 0 ? &option : whole;
        }
        // The last branch below takes whatever is left to be --solver, so a new option with a text
        // value needs both a name here and a branch of its own there.
        bool known = whole != nullptr || std::strcmp(arg, "--world") == 0 ||
                     std::strcmp(arg, "--out") == 0 || std::strcmp(arg, "--solver") == 0;
        if (!known)
        {
            return Usage(std::string("unknown option ") + arg);
        }
        if (i + 1 >= argc)
        {
            return Usage(std::string(arg) + " needs a value");
        }
        const char* value = argv[++i];
        if (whole != nullptr)
        {
            if (!ReadWhole(value, whole->lower, whole->upper, whole->value))
            {
                return Usage(std::string(arg) + ": bad value '" + value + "' (a whole number from " +
                             std::to_string(whole->lower) + " to " + std::to_string(whole->upper) +
                             ")");
            }
        }
        else if (std::strcmp(arg, "--world") == 0)
        {
            options->name = value;
        }
        else if (std::strcmp(arg, "--out") == 0)
        {
            options->out = value;
        }
        else if (!peParseSolverName(value, &options->solver.kind))
        {
            return Usage(std::string("--solver: '") + value +
                         "' is not sequential-impulse or soft-step");
        }
    }
    if (options->name == nullptr || options->out == nullptr || options->steps < 0)
    {
        return Usage("--world NAME, --steps N and --out FILE are required");
    }
    options->entry = FindLargeWorld(options->name);
    if (options->entry == nullptr)
    {
        return Usage(std::string("no large world named '") + options->name +
                     "'; the worlds are " + LargeWorldNames());
    }
    // Checks the settings as a whole once all options are read; null means there is no problem.
    const char* problem = peCheckSolverSettings(options->solver);
    if (problem != nullptr)
    {
        return Usage(std::string("solver settings: ") + problem);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    PictureOptions options;
    int status = ReadOptions(argc, argv, &options);
    if (status >= 0)
    {
        return status;
    }
    const char* name = options.name;
    const char* out = options.out;
    const LargeWorld* entry = options.entry;
    const int steps = options.steps;
    const int width = options.width;
    const int velocityIterations = options.velocityIterations;
    const int positionIterations = options.positionIterations;
    const peSolverSettings& solver = options.solver;

    peWorld world(peVec2(0.0f, -10.0f));
    // Set before the build, while the solver settings follow it, so the command line's solver
    // replaces one chosen by the builder.
    world.SetAllowSleeping(false);
    entry->build(&world);
    world.SetSolverSettings(solver);

    // Frame what the world holds at the start, with a margin.
    peAABB bounds = peAABB();
    // The first box is copied and not combined, since joining it to the initial bounds could
    // stretch the frame to a place where no body is.
    bool first = true;
    // The highest body centre, to match the "highest centre" printed at the end. The dashed line
    // uses the top of the fixtures' boxes, which is a different height.
    float32 startTop = -pe_largeFloat;
    for (const peBody* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // Ground is left out of the frame, or a long floor would shrink the bodies to specks.
        if (body->GetType() != pe_dynamicBody)
        {
            continue;
        }
        startTop = std::max(startTop, body->GetWorldCenter().y);
        for (const peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            peAABB box;
            f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
            if (first)
            {
                bounds = box;
                first = false;
            }
            else
            {
                bounds.Combine(box);
            }
        }
    }
    // Dynamic bodies without fixtures end here as well, since there is nothing to frame.
    if (first)
    {
        std::fprintf(stderr, "pendra-picture: '%s' has no dynamic bodies\n", name);
        return 1;
    }
    // Bodies spanning x -10 to 10 and y 0 to 30 get a margin of 1.6 on all sides. At width 1200
    // the scale is 1200 / 23.2 = 51.7 and the height int(33.2 * 51.7) = 1717.
    float32 margin = 0.08f * (bounds.upperBound.x - bounds.lowerBound.x);
    float32 left = bounds.lowerBound.x - margin;
    float32 right = bounds.upperBound.x + margin;
    float32 bottom = bounds.lowerBound.y - margin;
    float32 top = bounds.upperBound.y + margin;

    Canvas canvas;
    canvas.width = width;
    canvas.scale = float32(width) / (right - left);
    canvas.height = std::max(16, int((top - bottom) * canvas.scale));
    canvas.left = left;
    canvas.bottom = bottom;
    canvas.pixels.assign(size_t(canvas.width) * size_t(canvas.height), Colour{250, 250, 246});

    for (int i = 0; i < steps; ++i)
    {
        // The hook is optional. It gets the index of the step about to run, counted from 0.
        if (entry->beforeStep != nullptr)
        {
            entry->beforeStep(&world, i);
        }
        world.Step(largeWorldTimeStep, velocityIterations, positionIterations);
    }

    // Drawn before the bodies so that they cover it. The height was taken before the first step.
    DrawHorizontal(&canvas, bounds.upperBound.y, Colour{200, 40, 40});
    DrawBodies(&canvas, world);
    if (!WritePpm(canvas, out))
    {
        std::fprintf(stderr, "pendra-picture: cannot write %s\n", out);
        return 1;
    }

    LargeWorldState state = MeasureLargeWorld(*entry, &world);
    std::printf("%s after %d steps (%s): highest centre %.2f m (started at %.2f m), %d of %d bodies "
                "escaped\n",
                name, steps, peSolverName(solver.kind), double(state.top), double(startTop),
                state.escaped, state.bodies);
    return 0;
}
