// Checked reading of a JSON text's fields for the scene file: each read names its key in the
// one message of the first mistake.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "MathCommon.h"

// Ordered, so that a written file keeps its keys in the order they were set.
using Json = nlohmann::ordered_json;

// Reads fields of one object; the first mistake is kept in *error and later reads do nothing.
class SceneReader
{
public:
    explicit SceneReader(std::string* error_)
        : error(error_)
    {
    }

    bool Ok() const { return ok; }

    bool Fail(const std::string& key, const std::string& expected)
    {
        if (ok)
            *error = "\"" + key + "\": expected " + expected + ".";
        ok = false;
        return false;
    }

    // The member `name` of `object`, or null when it is missing (or object is no object).
    static const Json* Find(const Json& object, const char* name)
    {
        if (!object.is_object())
            return nullptr;
        const auto found = object.find(name);
        return found == object.end() ? nullptr : &*found;
    }

    // A finite number; false without a message when it is not.
    static bool Number(const Json& value, double* out)
    {
        if (!value.is_number())
            return false;
        const double v = value.get<double>();
        if (!std::isfinite(v))
            return false;
        *out = v;
        return true;
    }

    // A finite number that is also finite as a float.
    static bool Float(const Json& value, float* out)
    {
        double v = 0.0;
        if (!Number(value, &v) || !std::isfinite(static_cast<float>(v)))
            return false;
        *out = static_cast<float>(v);
        return true;
    }

    static bool Integer(const Json& value, long long low, long long high, long long* out)
    {
        if (value.is_number_unsigned())
        {
            const uint64_t v = value.get<uint64_t>();
            if (v > static_cast<uint64_t>(high) || static_cast<long long>(v) < low)
                return false;
            *out = static_cast<long long>(v);
            return true;
        }
        if (!value.is_number_integer())
            return false;
        const int64_t v = value.get<int64_t>();
        if (v < low || v > high)
            return false;
        *out = v;
        return true;
    }

    static bool Floats(const Json& value, float* out, size_t count)
    {
        if (!value.is_array() || value.size() != count)
            return false;
        for (size_t i = 0; i < count; ++i)
            if (!Float(value[i], &out[i]))
                return false;
        return true;
    }

    void Bool(const Json& object, const char* name, const std::string& key, bool* out)
    {
        const Json* value = Find(object, name);
        if (!ok || !value)
            return;
        if (!value->is_boolean())
            Fail(key, "true or false");
        else
            *out = value->get<bool>();
    }

    void FloatIn(const Json& object, const char* name, const std::string& key, float low,
                 float high, float* out)
    {
        const Json* value = Find(object, name);
        float v = 0.0f;
        if (!ok || !value)
            return;
        if (!Float(*value, &v) || !(v >= low && v <= high))
        {
            char range[64];
            std::snprintf(range, sizeof range, "a number from %g to %g", low, high);
            Fail(key, range);
        }
        else
            *out = v;
    }

    void Int(const Json& object, const char* name, const std::string& key, long long low,
             long long high, int* out)
    {
        const Json* value = Find(object, name);
        long long v = 0;
        if (!ok || !value)
            return;
        if (!Integer(*value, low, high, &v))
            Fail(key, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        else
            *out = static_cast<int>(v);
    }

    void Colour(const Json& object, const char* name, const std::string& key, Color* out)
    {
        const Json* value = Find(object, name);
        float c[3];
        if (!ok || !value)
            return;
        if (!Floats(*value, c, 3) || !(c[0] >= 0.0f && c[0] <= 1.0f) ||
            !(c[1] >= 0.0f && c[1] <= 1.0f) || !(c[2] >= 0.0f && c[2] <= 1.0f))
            Fail(key, "[red, green, blue], each a number from 0 to 1");
        else
            out->Set(c[0], c[1], c[2]);
    }

    void Vector(const Json& object, const char* name, const std::string& key, float out[3])
    {
        const Json* value = Find(object, name);
        if (!ok || !value)
            return;
        float v[3];
        if (!Floats(*value, v, 3))
            Fail(key, "[x, y, z], three finite numbers");
        else
            std::copy(v, v + 3, out);
    }

    // An object member, checked to be an object when present; null when missing.
    const Json* Section(const Json& object, const char* name)
    {
        const Json* value = Find(object, name);
        if (ok && value && !value->is_object())
        {
            Fail(name, "an object");
            return nullptr;
        }
        return value;
    }

private:
    std::string* error;
    bool ok = true;
};
