// dealias_region_based(velocity, valid_mask, nyquist, rays_wrap_around, ...):
// the fold count of every gate of one sweep. Both arrays are copied into the
// call's own grids, then the transform runs without the interpreter lock.
#include <cstring>
#include <string>

#include "converters.hpp"
#include "error_mapping.hpp"
#include "gil_release.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "numpy_arrays.hpp"
#include "transforms/dealias/mod.hpp"
#include "util/text.hpp"

namespace vorlan::py {
namespace {

// The order here is the index order of `arguments` in dealias_region_based: velocity is 0 and
// centered is 7.
constexpr const char* PARAMETERS[] = {"velocity",         "valid_mask",     "nyquist",        "rays_wrap_around",
                                      "interval_splits", "skip_between_rays", "skip_along_ray", "centered"};
// The last four parameters are the ones read through optional_integer and optional_flag, which
// accept a null argument and substitute a default. The 4 sits beside that split between the first
// four parameters and the rest.
constexpr Signature SIGNATURE{"dealias_region_based", PARAMETERS, 4};

// The array if it is a two-dimensional ndarray whose dtype NumPy takes as
// `expected` (a non-native byte order is not); null with TypeError or
// ValueError set otherwise.
PyArrayObject* two_dimensional_array(PyObject* object, int expected, const char* expected_name) {
    // This is called before any PyArray_ macro or function is used below.
    require_numpy_api();
    if (!PyArray_Check(object)) {
        raise_type_mismatch(object, "ndarray");
        return nullptr;
    }
    auto* array = reinterpret_cast<PyArrayObject*>(object);
    // PyArray_DescrFromType returns a new reference, which the PyRef owns and releases on every
    // return path. Null means the lookup itself failed, which is raised as a fault rather than a
    // TypeError.
    PyRef wanted = PyRef::steal(reinterpret_cast<PyObject*>(PyArray_DescrFromType(expected)));
    if (!wanted) throw fault_from_pending_error("Failed to look up a NumPy dtype");
    // The dtype is checked before the dimensions, so a 3-D int64 array is reported as a dtype
    // TypeError and not as a dimension ValueError.
    if (!PyArray_EquivTypes(PyArray_DESCR(array), reinterpret_cast<PyArray_Descr*>(wanted.get()))) {
        PyRef given = PyRef::steal(PyObject_Str(reinterpret_cast<PyObject*>(PyArray_DESCR(array))));
        const char* given_text = given ? PyUnicode_AsUTF8(given.get()) : nullptr;
        // If str() or the UTF-8 conversion fails, its exception is already set, so returning null
        // passes that error up instead of the TypeError.
        if (given_text == nullptr) return nullptr;
        PyErr_Format(PyExc_TypeError, "expected an array of dtype %s, got %s", expected_name,
                     quoted(given_text).c_str());
        return nullptr;
    }
    if (PyArray_NDIM(array) != 2) {
        PyErr_Format(PyExc_ValueError, "expected a 2-dimensional array, got %d dimensions", PyArray_NDIM(array));
        return nullptr;
    }
    return array;
}

// Element (r, c) of the grid from byte r x row stride + c x column stride of
// the array: any strides, negative ones included.
template <class T, class Read>
Grid<T> copy_elements(PyArrayObject* array, Read read) {
    // NumPy dimensions are non-negative, so these casts keep their values.
    const auto rows = static_cast<std::size_t>(PyArray_DIM(array, 0));
    const auto columns = static_cast<std::size_t>(PyArray_DIM(array, 1));
    const npy_intp row_stride = PyArray_STRIDE(array, 0);
    const npy_intp column_stride = PyArray_STRIDE(array, 1);
    const char* base = PyArray_BYTES(array);
    Grid<T> grid(rows, columns);
    for (std::size_t r = 0; r < rows; ++r) {
        // r is made signed before the multiply so that a negative stride steps backwards. For
        // example, with 3 rows and a row stride of -16, row 2 starts at base - 32.
        const char* row = base + static_cast<npy_intp>(r) * row_stride;
        T* out = grid.row(r);
        for (std::size_t c = 0; c < columns; ++c) out[c] = read(row + static_cast<npy_intp>(c) * column_stride);
    }
    return grid;
}

std::optional<Grid<float>> convert_velocity(PyObject* object) {
    PyArrayObject* array = two_dimensional_array(object, NPY_FLOAT32, "float32");
    if (array == nullptr) return std::nullopt;
    // On the contiguous path the whole buffer is copied at once, in the same row-major order the
    // strided path produces element by element.
    if (PyArray_IS_C_CONTIGUOUS(array)) {
        Grid<float> grid(static_cast<std::size_t>(PyArray_DIM(array, 0)), static_cast<std::size_t>(PyArray_DIM(array, 1)));
        // An empty array such as shape (0, 5) skips memcpy, so no data pointer of a zero-sized
        // buffer is passed to it.
        if (grid.size() != 0) std::memcpy(grid.data(), PyArray_DATA(array), grid.size() * sizeof(float));
        return grid;
    }
    // Strided elements need not be aligned.
    return copy_elements<float>(array, [](const char* element) {
        float value;
        std::memcpy(&value, element, sizeof value);
        return value;
    });
}

std::optional<Grid<bool>> convert_valid_mask(PyObject* object) {
    PyArrayObject* array = two_dimensional_array(object, NPY_BOOL, "bool");
    if (array == nullptr) return std::nullopt;
    // Any non-zero byte counts as True, as NumPy reads it.
    if (PyArray_IS_C_CONTIGUOUS(array)) {
        Grid<bool> grid(static_cast<std::size_t>(PyArray_DIM(array, 0)), static_cast<std::size_t>(PyArray_DIM(array, 1)));
        const auto* bytes = static_cast<const unsigned char*>(PyArray_DATA(array));
        // A NumPy bool takes one byte, so element i of the contiguous buffer is byte i.
        for (std::size_t i = 0; i < grid.size(); ++i) grid.data()[i] = bytes[i] != 0;
        return grid;
    }
    return copy_elements<bool>(array, [](const char* element) { return *element != 0; });
}

// Anything Python's float() accepts, as a double.
std::optional<double> convert_real(PyObject* object) {
    // PyFloat_AsDouble also returns -1.0 on failure, so only a pending exception tells failure
    // apart. A nyquist of exactly -1.0 passes through here as a value.
    const double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) return std::nullopt;
    return value;
}

// A null object means the optional argument was omitted, and the fallback is returned as it is.
template <class T>
std::optional<T> optional_integer(PyObject* object, T fallback) {
    if (object == nullptr) return fallback;
    return convert_integer<T>(object);
}

std::optional<bool> optional_flag(PyObject* object, bool fallback) {
    if (object == nullptr) return fallback;
    return convert_bool(object);
}

PyObject* dealias_region_based(PyObject*, BoundArguments arguments) {
    // These defaults supply the value of each of the four optional parameters that is omitted.
    const dealias::DealiasOptions defaults = dealias::DealiasOptions::defaults();
    // Arguments are converted in parameter order, and each failure returns null with its exception
    // already set. The first bad argument in that order is the one reported.
    auto velocity = noted("velocity", convert_velocity, arguments[0]);
    if (!velocity) return nullptr;
    auto valid = noted("valid_mask", convert_valid_mask, arguments[1]);
    if (!valid) return nullptr;
    auto nyquist = noted("nyquist", convert_real, arguments[2]);
    if (!nyquist) return nullptr;
    auto wrap = noted("rays_wrap_around", convert_bool, arguments[3]);
    if (!wrap) return nullptr;
    auto splits = noted("interval_splits", optional_integer<std::uint64_t>, arguments[4], defaults.interval_splits);
    if (!splits) return nullptr;
    auto skip_between_rays = noted("skip_between_rays", optional_integer<std::int32_t>, arguments[5],
                                   defaults.skip_between_rays);
    if (!skip_between_rays) return nullptr;
    auto skip_along_ray = noted("skip_along_ray", optional_integer<std::int32_t>, arguments[6], defaults.skip_along_ray);
    if (!skip_along_ray) return nullptr;
    auto centered = noted("centered", optional_flag, arguments[7], defaults.centered);
    if (!centered) return nullptr;

    // The options are built positionally from the four converted optional values, in parameter
    // order.
    const dealias::DealiasOptions options{*splits, *skip_between_rays, *skip_along_ray, *centered};
    // Beyond single precision becomes an infinity, below it 0: both refused.
    const auto nyquist_mps = static_cast<float>(*nyquist);
    // The result is held in an optional so it can be emplaced inside the unlocked scope and read
    // after the lock is back.
    std::optional<Result<Grid<std::int32_t>>> folds;
    {
        // Nothing here touches a Python object: velocity and valid are the call's own grids. The
        // scope ends before raising or building the array, since both need the lock.
        GilRelease unlocked;
        folds.emplace(dealias::dealias_region_based(*velocity, *valid, nyquist_mps, *wrap, options));
    }
    // Through the Dealiasing row, a Dealiasing error becomes ValueError with its text alone, and
    // any other kind becomes RuntimeError.
    if (!*folds) return raise_radar_error(ErrorMapping::Dealiasing, folds->error());
    return array_over_grid(folds->value());
}

}  // namespace

// The "name(...)\n--\n\n" head of the docstring is CPython's text-signature form, from which
// inspect reads the parameters.
PyMethodDef DEALIAS_REGION_BASED_FUNCTION = module_function<SIGNATURE, dealias_region_based>(
    "dealias_region_based(velocity, valid_mask, nyquist, rays_wrap_around, interval_splits=3, "
    "skip_between_rays=100, skip_along_ray=100, centered=True)\n--\n\n"
    "Dealias one sweep's Doppler velocity with a region-based algorithm. `velocity` (float32) and `valid_mask` "
    "(bool) have the same two-dimensional shape [n_rays, n_gates]; `valid_mask[i, j] = True` means that gate "
    "(i, j) is valid and is dealiased. The result holds per-gate fold counts (int32), not corrected velocities: "
    "the corrected field is `velocity + folds.astype(velocity.dtype) * 2.0 * nyquist`. A masked-out gate always "
    "reads fold 0. `rays_wrap_around` says whether the last ray neighbours the first (a full circle). The four "
    "optional parameters `interval_splits`, `skip_between_rays`, `skip_along_ray` and `centered` default to 3, "
    "100, 100 and True.");

}  // namespace vorlan::py
