// The sweep walk. Ray words: 0 azimuth at start, 1 elevation at start, 2
// azimuth at end, 3 elevation at end, 4 bins, 5 seconds since the sweep
// start, then the bins; angles are binary (degrees = word x 360 / 65536).
#include "backends/sigmet/raw_sweeps.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "backends/common/byte_cursor.hpp"
#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/fields.hpp"
#include "backends/sigmet/product_header.hpp"
#include "backends/sigmet/record_words.hpp"
#include "util/charging_step.hpp"
#include "util/pool.hpp"
#include "util/prefetch.hpp"

namespace vorlan::sigmet {
namespace {

constexpr std::uint64_t DATA_HEADER_BYTES = 76;
// INGEST_DATA_HEADER fields.
constexpr std::uint64_t START_TIME = 12;     // YMDS
constexpr std::uint64_t RAYS_PER_360 = 26;   // i16
constexpr std::uint64_t RAYS_WRITTEN = 32;   // u16
constexpr std::uint64_t FIXED_ANGLE = 34;    // u16 binary angle
constexpr std::uint64_t BITS_PER_BIN = 36;   // i16
constexpr std::uint64_t DATA_TYPE = 38;      // u16, low byte used
// Slots of a sweep whose first data header is missing.
constexpr std::size_t DEFAULT_SLOTS = 360;
// The rays of real volumes hold two to seven literal runs on average. Room
// made ahead spares the growth steps: each is a fresh allocation whose pages
// fault in, half of the walk of a one-sweep volume.
constexpr std::size_t RESERVED_RUNS_PER_RAY = 8;
// Every literal run takes four bytes of the file at least.
constexpr std::uint64_t LEAST_RUN_BYTES = 4;
// What the budget's refusals name.
constexpr std::string_view RAY_SLOTS = "ray slots";
constexpr std::string_view CODED_RAYS = "coded rays";
constexpr std::string_view LITERAL_RUNS = "literal runs";

struct DataHeader {
    UtcDateTime start_time;
    std::int16_t rays_per_360;
    std::uint16_t rays_written;
    float fixed_angle_deg;
    std::int16_t bits_per_bin;
    std::uint16_t data_type;
    bool known;  // a row of DATA_TYPES
};

float binary_angle_16(std::uint16_t word) { return static_cast<float>(word * 360.0 / 65536.0); }

Result<DataHeader> read_data_header(ByteCursor header) {
    ByteCursor time_field = header;
    (void)time_field.skip(START_TIME);
    VORLAN_TRY_ASSIGN(start_time, read_ymds_time(time_field));
    const auto data_type = field_at<std::uint16_t>(header, DATA_TYPE);
    return DataHeader{start_time,
                      field_at<std::int16_t>(header, RAYS_PER_360),
                      field_at<std::uint16_t>(header, RAYS_WRITTEN),
                      binary_angle_16(field_at<std::uint16_t>(header, FIXED_ANGLE)),
                      field_at<std::int16_t>(header, BITS_PER_BIN),
                      data_type,
                      find_data_type(data_type) != nullptr};
}

// The data headers that lie wholly inside the file, at most one per type.
Result<std::vector<DataHeader>> read_data_headers(std::span<const std::byte> file, std::uint64_t record,
                                                  std::size_t type_count) {
    std::vector<DataHeader> headers;
    for (std::size_t t = 0; t < type_count; ++t) {
        const std::uint64_t at = record + RECORD_HEADER_BYTES + DATA_HEADER_BYTES * t;
        if (at + DATA_HEADER_BYTES > file.size()) break;
        VORLAN_TRY_ASSIGN(header, read_data_header(ByteCursor(file.subspan(at, DATA_HEADER_BYTES))));
        headers.push_back(header);
    }
    return headers;
}

// The centre of a ray's start and end angles, across 0 where they lie on
// either side of it, in [0, 360).
float centre_angle(std::uint16_t start_word, std::uint16_t end_word) {
    const float start = binary_angle_16(start_word);
    float end = binary_angle_16(end_word);
    if (std::fabs(end - start) > 180.0f) end += start > end ? 360.0f : -360.0f;
    float centre = std::fmod((end + start) * 0.5f, 360.0f);
    if (centre < 0.0f) centre += 360.0f;
    return centre;
}

// Elevations below the horizon are angles near 360; over-the-top RHI rays
// reach past 90 and stay as they are.
float signed_angle(float angle_deg) { return angle_deg > 180.0f ? angle_deg - 360.0f : angle_deg; }

// A negative count is corrupt; it gets no slots rather than a huge allocation.
std::size_t rays_per_360(const DataHeader& header) {
    return static_cast<std::size_t>(std::max<std::int16_t>(header.rays_per_360, 0));
}

bool counts_rays_written(const DataHeader& header) {
    return header.rays_written > 0 && header.rays_written <= rays_per_360(header);
}

// One slot per ray written where the header counts them, else per ray of 360 degrees.
std::size_t slot_count(const DataHeader& header) {
    return counts_rays_written(header) ? header.rays_written : rays_per_360(header);
}

// Data types of 0 to 7 bits per bin have no words in the rays.
bool reads_words(const DataHeader& header) { return header.bits_per_bin < 0 || header.bits_per_bin >= 8; }

// The sweep number of the record at `record`, whose header lies inside `file`.
std::int16_t sweep_number_at(std::span<const std::byte> file, std::uint64_t record) {
    return field_at<std::int16_t>(ByteCursor(file.subspan(record)), RECORD_SWEEP_NUMBER);
}

// The end of the record at `record` and of the records right after it that
// carry sweep number `number`, the sweep's own (real writers give it to
// every record of a sweep): no two sweeps share them, so what is set aside
// for them adds up to a bounded multiple of the file, however many sweeps.
std::uint64_t own_records_end(std::span<const std::byte> file, std::uint64_t record, std::int32_t number) {
    do record += RECORD_BYTES;
    while (record + RECORD_HEADER_BYTES <= file.size() && sweep_number_at(file, record) == number);
    return std::min<std::uint64_t>(record, file.size());
}

// Makes room for `count` elements in `kept`, a list the walk keeps, charging
// `budget` with the whole of a new allocation first (the one before is freed
// only once its elements have moved): `first_room` elements at first, then
// twice the room at each step.
template <class T>
[[gnu::noinline]] Result<void> grow_charged(std::vector<T>& kept, std::size_t count, std::size_t first_room,
                                            GridBudget& budget, std::string_view what) {
    const std::size_t room = std::max(count, kept.capacity() == 0 ? first_room : 2 * kept.capacity());
    VORLAN_TRY(budget.charge_bytes(room * sizeof(T), what));
    kept.reserve(room);
    return Ok{};
}

// Puts `item` at `slot` of `kept`, at or past its end, the slots before it
// `gap`, its room grown as grow_charged grows it.
template <class T>
Result<void> put_charged(std::vector<T>& kept, std::size_t slot, const T& item, const T& gap, std::size_t first_room,
                         GridBudget& budget, std::string_view what) {
    if (slot >= kept.capacity()) VORLAN_TRY(grow_charged(kept, slot + 1, first_room, budget, what));
    if (slot > kept.size()) kept.resize(slot, gap);
    kept.push_back(item);
    return Ok{};
}

// The literal runs of a sweep as a ray's expansion appends them, their room
// charged as grow_charged does. A refused charge cannot be returned from
// inside the expansion: it stops the appending and is kept for after it.
class RunList {
public:
    RunList(std::vector<LiteralRun>& runs, GridBudget& budget, std::size_t first_room) noexcept
        : runs_(runs), budget_(budget), first_room_(first_room) {}

    std::size_t size() const noexcept { return runs_.size(); }
    void drop_from(std::size_t first) { runs_.resize(first); }

    void append(const LiteralRun& run) {
        if (runs_.size() == runs_.capacity() && !grow()) return;
        runs_.push_back(run);
    }

    bool refused() const noexcept { return refusal_.has_value(); }
    // The refusal met, once refused().
    RadarError take_refusal() {
        RadarError refusal = std::move(*refusal_);
        refusal_.reset();
        return refusal;
    }

private:
    // Out of the expansion's loop: it runs a few times a sweep.
    [[gnu::noinline]] bool grow() {
        if (refusal_) return false;
        auto room = grow_charged(runs_, runs_.size() + 1, first_room_, budget_, LITERAL_RUNS);
        if (room) return true;
        refusal_ = std::move(room).error();
        return false;
    }

    std::vector<LiteralRun>& runs_;
    GridBudget& budget_;
    std::size_t first_room_;
    std::optional<RadarError> refusal_;
};

// What one ray position of the stream held.
enum class RayPosition { NothingRead, Empty, Written };

// One ray position as decoded: what each data header delivered there and
// the geometry its first data header gave.
struct PositionRays {
    RayPosition outcome = RayPosition::NothingRead;
    RawRay geometry;
    std::vector<CodedRay> by_header;
};

class SweepDecoder {
public:
    SweepDecoder(const SweepWalkSetup& setup, GridBudget& budget)
        : buffer_words_(setup.bin_count + RAY_HEADER_WORDS), scratch_runs_(scratch_run_list_, budget, 0) {}

    // Decodes the rays of every data type at one ray position into `rays`,
    // their literal runs appended to `runs`. Only the run-length codes and
    // the first data type's ray header are read. A ray cut by the next
    // sweep's record, and zeros that run to the end of the file, are the
    // writer's padding, not data: the words end there and the ray is dropped.
    Result<void> decode_position(RecordWords& words, std::span<const DataHeader> headers, PositionRays& rays,
                                 RunList& runs) {
        rays.outcome = RayPosition::NothingRead;
        rays.geometry = RawRay{};
        rays.by_header.assign(headers.size(), CodedRay{});
        const std::byte* const file = words.file().data();
        for (std::size_t t = 0; t < headers.size() && !words.at_end(); ++t) {
            const DataHeader& header = headers[t];
            if (!reads_words(header)) continue;
            const std::size_t first_run = runs.size();
            std::array<std::uint16_t, RAY_HEADER_WORDS> head{};
            ExpandedRay expanded;
            auto status = expand_ray(words, buffer_words_, expanded,
                                     [&](std::size_t first, const std::byte* bytes, std::size_t n) {
                                         for (; n > 0 && first < head.size(); ++first, bytes += 2, --n)
                                             head[first] = RecordWords::word_at(bytes, 0);
                                         if (n > 0)
                                             runs.append(LiteralRun{
                                                 static_cast<std::uint64_t>(bytes - file),
                                                 static_cast<std::uint32_t>(first - RAY_HEADER_WORDS),
                                                 static_cast<std::uint32_t>(n)});
                                     });
            if (runs.refused()) return runs.take_refusal();
            // Runs of a dropped ray or of a type no grid is built for are never read.
            if (!status || !header.known) runs.drop_from(first_run);
            if (!status) {
                if (words.reached_other_sweep() || expanded.zeros_only) break;
                return std::move(status).error();
            }
            const auto run_count = static_cast<std::uint32_t>(runs.size() - first_run);
            if (expanded.empty) {
                if (header.known) rays.by_header[t] = CodedRay{first_run, 0, header.bits_per_bin, RayContent::Empty};
                if (rays.outcome == RayPosition::NothingRead) rays.outcome = RayPosition::Empty;
                continue;
            }
            if (header.known)
                rays.by_header[t] = CodedRay{first_run, run_count, header.bits_per_bin, RayContent::Coded};
            if (t == 0) {
                rays.geometry.azimuth_deg = centre_angle(head[0], head[2]);
                rays.geometry.elevation_deg = signed_angle(centre_angle(head[1], head[3]));
                rays.geometry.time_offset_s = static_cast<float>(head[5]);
            }
            rays.outcome = RayPosition::Written;
        }
        return Ok{};
    }

    // Reads on over the positions a counted sweep leaves empty after its
    // last ray, which may spill into a continuation record; stops, without
    // moving, before anything else.
    void skip_empty_positions(RecordWords& words, std::span<const DataHeader> headers) {
        while (true) {
            RecordWords ahead = words;
            scratch_runs_.drop_from(0);
            if (!decode_position(ahead, headers, scratch_, scratch_runs_) || scratch_.outcome != RayPosition::Empty)
                return;
            words = ahead;
        }
    }

private:
    std::size_t buffer_words_;
    PositionRays scratch_;
    std::vector<LiteralRun> scratch_run_list_;
    RunList scratch_runs_;
};

// The sweep's list of known data types, one entry per type, and for each
// data header the index of its type's entry (none for an unknown type).
std::vector<std::optional<std::size_t>> add_data_types(RawSweep& sweep, std::span<const DataHeader> headers) {
    std::vector<std::optional<std::size_t>> entry_of_header;
    for (const DataHeader& header : headers) {
        const DataTypeInfo* info = find_data_type(header.data_type);
        if (info == nullptr) {
            entry_of_header.emplace_back();
            continue;
        }
        const auto same = [&](const DataTypeRays& rays) { return rays.code == info->code; };
        auto found = std::find_if(sweep.data_types.begin(), sweep.data_types.end(), same);
        if (found == sweep.data_types.end()) {
            sweep.data_types.push_back(DataTypeRays{info->code, {}});
            found = sweep.data_types.end() - 1;
        }
        entry_of_header.emplace_back(static_cast<std::size_t>(found - sweep.data_types.begin()));
    }
    return entry_of_header;
}

// The room a sweep's lists are given at first, for no more than its own
// records (`own_bytes`) hold: a literal run per four bytes, a position per
// word of each data header that reads any.
struct FirstRoom {
    std::size_t runs = 0;
    std::size_t positions = 0;
};

FirstRoom room_for_own_records(const RawSweep& sweep, std::span<const DataHeader> headers, std::uint64_t own_bytes) {
    FirstRoom room;
    room.runs = static_cast<std::size_t>(std::min<std::uint64_t>(
        sweep.slot_count * headers.size() * RESERVED_RUNS_PER_RAY, own_bytes / LEAST_RUN_BYTES));
    const auto reading = static_cast<std::uint64_t>(std::ranges::count_if(headers, reads_words));
    if (reading > 0)
        room.positions = static_cast<std::size_t>(std::min<std::uint64_t>(sweep.slot_count, own_bytes / (2 * reading)));
    return room;
}

// The ray `ray` of a data type delivered at `slot`, past every slot it had a
// ray at before. A later delivery at the same slot replaces the earlier.
Result<void> deliver(DataTypeRays& type, std::size_t slot, const CodedRay& ray, const FirstRoom& room,
                     GridBudget& budget) {
    type.delivered = true;
    if (slot < type.rays.size()) {
        type.rays[slot] = ray;
        return Ok{};
    }
    if (ray.content != RayContent::Coded) return Ok{};
    return put_charged(type.rays, slot, ray, ABSENT_RAY, room.positions, budget, CODED_RAYS);
}

// Asks for the lines of the runs up to 128 past the last, from `taken` on,
// and moves `taken` past them. The runs mostly land in memory that the last
// read's workers read, whose lines are otherwise taken back one at a time: a
// 3.7 MB sweep's walk took 0.8-0.95 ms on 8 workers instead of 0.5-0.6.
void prefetch_runs_ahead(const std::vector<LiteralRun>& runs, std::size_t& taken) noexcept {
    constexpr std::size_t RUNS_AHEAD = 128;
    constexpr std::size_t RUNS_PER_LINE = 64 / sizeof(LiteralRun);
    const std::size_t ahead = std::min(runs.size() + RUNS_AHEAD, runs.capacity());
    for (; taken < ahead; taken += RUNS_PER_LINE) prefetch_for_write(runs.data() + taken);
}

// One sweep walked from its opening record: the sweep, or none where the
// walk ends there, and the record after it.
struct WalkedSweep {
    std::optional<RawSweep> sweep;
    std::uint64_t next_record = 0;
};

Result<WalkedSweep> walk_sweep(std::span<const std::byte> file, const SweepWalkSetup& setup, std::uint32_t k,
                               std::uint64_t record, GridBudget& budget) {
    const auto number = static_cast<std::int32_t>(k) + 1;
    // A record header cut by the end of the file ends the walk as the end does.
    if (record + RECORD_HEADER_BYTES > file.size()) return WalkedSweep{};
    const std::int16_t first_number = sweep_number_at(file, record);
    if (first_number != 0 && first_number != number) return WalkedSweep{};

    VORLAN_TRY_ASSIGN(headers, read_data_headers(file, record, setup.data_types.size()));
    RawSweep sweep;
    sweep.index = k;
    sweep.slot_count = DEFAULT_SLOTS;
    if (!headers.empty()) {
        sweep.start_time = headers.front().start_time;
        sweep.fixed_angle_deg = headers.front().fixed_angle_deg;
        sweep.slot_count = slot_count(headers.front());
    }
    const auto entry_of_header = add_data_types(sweep, headers);
    const FirstRoom room = room_for_own_records(sweep, headers, own_records_end(file, record, number) - record);

    // Where the rays written are counted, a position left empty in every
    // data type is not one of them and takes no slot.
    const bool counted = !headers.empty() && counts_rays_written(headers.front());
    SweepDecoder decoder(setup, budget);
    RecordWords words(file, record + RECORD_HEADER_BYTES + DATA_HEADER_BYTES * headers.size(), number);
    RunList runs(sweep.literal_runs, budget, room.runs);
    PositionRays position;
    std::size_t runs_taken = 0;
    for (std::size_t slot = 0; slot < sweep.slot_count;) {
        prefetch_runs_ahead(sweep.literal_runs, runs_taken);
        VORLAN_TRY(decoder.decode_position(words, headers, position, runs));
        // No ray: the words have ended (at the end of the file, its zero
        // padding or another sweep's record) or no header reads any, so no
        // later position has one either and the slots left stay empty.
        if (position.outcome == RayPosition::NothingRead) break;
        if (counted && position.outcome == RayPosition::Empty) continue;
        // The slots before it without a ray are kept only once a ray follows them.
        if (position.outcome == RayPosition::Written)
            VORLAN_TRY(put_charged(sweep.rays, slot, position.geometry, EMPTY_SLOT, room.positions, budget, RAY_SLOTS));
        for (std::size_t t = 0; t < headers.size(); ++t)
            if (entry_of_header[t] && position.by_header[t].content != RayContent::Absent)
                VORLAN_TRY(deliver(sweep.data_types[*entry_of_header[t]], slot, position.by_header[t], room, budget));
        ++slot;
    }
    if (counted) decoder.skip_empty_positions(words, headers);
    record = (words.last_word_end() + RECORD_BYTES - 1) / RECORD_BYTES * RECORD_BYTES;
    // Records left that carry this sweep's number are its own, not the next sweep's.
    while (record + RECORD_HEADER_BYTES <= file.size() && sweep_number_at(file, record) == number) record += RECORD_BYTES;
    return WalkedSweep{std::move(sweep), record};
}

// Where each sweep would open if the writer numbered every record: sweep 0 at
// the first raw data record, sweep k at the first later record numbered k + 1.
std::vector<std::uint64_t> numbered_openings(std::span<const std::byte> file, const SweepWalkSetup& setup) {
    std::vector<std::uint64_t> openings;
    std::uint64_t record = setup.raw_data_start;
    for (std::uint32_t k = 0; k < setup.sweep_count && record + RECORD_HEADER_BYTES <= file.size(); ++k) {
        if (k > 0) {
            const auto number = static_cast<std::int16_t>(k + 1);
            do record += RECORD_BYTES;
            while (record + RECORD_HEADER_BYTES <= file.size() && sweep_number_at(file, record) != number);
            if (record + RECORD_HEADER_BYTES > file.size()) break;
        }
        openings.push_back(record);
    }
    return openings;
}

// A walk from a guessed opening, kept whatever its outcome: it counts only
// where the walk of the sweeps before it arrives there.
struct GuessedWalk {
    std::optional<RadarError> error;
    WalkedSweep walked;
};

// A sweep opens where the one before it ends, so the walk is a chain; but
// where records carry their sweep's number the openings can be found first
// and the sweeps walked in parallel from them. Each walk is used only where
// the chain reaches its opening; from the first that it does not reach, the
// sweeps are walked one after another.
Result<std::vector<RawSweep>> walk_sweeps(std::span<const std::byte> file, const SweepWalkSetup& setup,
                                          GridBudget& budget) {
    const std::vector<std::uint64_t> openings = numbered_openings(file, setup);
    VORLAN_TRY(budget.charge_bytes(openings.size() * sizeof(GuessedWalk), "sweep walks"));
    // The walk reads each byte about once, as a grid's build writes one: the
    // same size pays for the workers.
    VORLAN_TRY_ASSIGN(guessed, (pool::map_index<GuessedWalk, RadarError>(
                                   openings.size(),
                                   [&](std::size_t k) -> Result<GuessedWalk> {
                                       const auto index = static_cast<std::uint32_t>(k);
                                       auto walked = walk_sweep(file, setup, index, openings[k], budget);
                                       if (!walked) return GuessedWalk{std::move(walked).error(), {}};
                                       return GuessedWalk{std::nullopt, std::move(walked).value()};
                                   },
                                   pool::spread_for_grid_bytes(file.size()))));
    std::vector<RawSweep> sweeps;
    std::uint64_t record = setup.raw_data_start;
    for (std::uint32_t k = 0; k < setup.sweep_count; ++k) {
        WalkedSweep walked;
        if (k < guessed.size() && openings[k] == record) {
            if (guessed[k].error) return std::move(*guessed[k].error);
            walked = std::move(guessed[k].walked);
        } else {
            guessed.clear();
            VORLAN_TRY_ASSIGN(next, walk_sweep(file, setup, k, record, budget));
            walked = std::move(next);
        }
        if (!walked.sweep) break;
        VORLAN_TRY(budget.charge_bytes(sizeof(RawSweep), "walked sweeps"));
        sweeps.push_back(std::move(*walked.sweep));
        record = walked.next_record;
    }
    return sweeps;
}

}  // namespace

const DataTypeRays* RawSweep::rays_of(std::uint8_t code) const noexcept {
    for (const DataTypeRays& rays : data_types)
        if (rays.code == code) return &rays;
    return nullptr;
}

std::uint64_t sweep_walk_slot_bytes() noexcept { return sizeof(GuessedWalk); }

// Charged while walking, so where the budget refuses one walk, which one
// hangs on the order the workers took them in.
Result<std::vector<RawSweep>> read_raw_sweeps(std::span<const std::byte> file, const SweepWalkSetup& setup,
                                              GridBudget& budget) {
    return run_charging_step(budget, [&] { return walk_sweeps(file, setup, budget); });
}

}  // namespace vorlan::sigmet
