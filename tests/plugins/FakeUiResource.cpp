// A language library that misbehaves in the one way chosen by FAKE_MODE_<name> at build time.

#include <cstring>

namespace {

#if defined(FAKE_MODE_not_json)
const char* const kList = "not json";
#elif defined(FAKE_MODE_langs_not_object)
const char* const kList = R"({"langs":{"lang":"zh","name":"x"}})";
#elif defined(FAKE_MODE_entry_without_lang)
const char* const kList =
    "{\"langs\":[{\"lang\":\"zh\",\"name\":\"\xE4\xB8\xAD\xE6\x96\x87\",\"order\":1},{\"lang\":\"\",\"name\":\"E\"},"
    "{\"name\":\"N\"}]}";
#elif defined(FAKE_MODE_element_not_object)
const char* const kList = R"({"langs":[{"lang":"a","name":"A"},5,{"lang":"b","name":"B"}]})";
#else
const char* const kList = R"({"langs":[{"lang":"fake","name":"Fake"}]})";
#endif

#if defined(FAKE_MODE_zero_length)
constexpr int kReportedLength = 0;
#elif defined(FAKE_MODE_long_length)
constexpr int kReportedLength = 2000;
#else
constexpr int kReportedLength = -1; // the real length
#endif

int Answer(const char* text, char* out, int size, int* length)
{
    const int real = static_cast<int>(std::strlen(text));
    std::memcpy(out, text, static_cast<std::size_t>(real < size ? real : size));
    *length = kReportedLength < 0 ? real : kReportedLength;
    return 0;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int GetLangList(const char*, char* out, int size, int* length)
{
    return Answer(kList, out, size, length);
}

#if !defined(FAKE_MODE_no_setlang)
__attribute__((visibility("default"))) int SetLang(const char*, const char*)
{
#if defined(FAKE_MODE_refuses_lang)
    return 7;
#else
    return 0;
#endif
}
#endif

__attribute__((visibility("default"))) int GetTranslate(const char*, char* out, int size, int* length)
{
    return Answer("[translated]", out, size, length);
}

__attribute__((visibility("default"))) int GetFile()
{
    return 0;
}

} // extern "C"
