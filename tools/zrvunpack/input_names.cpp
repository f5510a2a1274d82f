// The inputs of a zrvunpack run, found as zrvl finds its files.
#include "input_names.h"

#include "host/dos_find.h"
#include "host/shown_name.h"
#include "input_file/image_input.h"
#include "input_file/input_file.h"
#include "load/picture_file_kind.h"
#include "pc98/dos_names.h"

#include <cctype>
#include <map>

namespace {

// The file name without its extension.
std::string base_of(const std::string& file) { return file.substr(0, file.size() - dos_extension_part(file).size()); }

// True when the name's extension is .MAG, in any letter case.
bool is_mag_name(const std::string& name) {
    std::string extension = dos_extension_part(name);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".MAG";
}

// True when the name is of a file zrvunpack reads.
bool is_input_name(const std::string& name) {
    return picture_file_kind(name) != PictureFileKind::kNone || is_mag_name(name);
}

// True when the file part holds a wildcard.
bool has_wildcard(const std::string& path) {
    return path.find_first_of("*?", dos_directory_part(path).size()) != std::string::npos;
}

// Takes the text as UTF-8 into `utf8`, with its own bytes into `bytes` where they differ.
void take_name(const std::string& text, std::string& utf8, std::string& bytes) {
    if (!name_as_utf8(text, utf8)) utf8 = text;
    if (utf8 != text) bytes = text;
}

InputName refused(const std::string& argument, const std::string& why) {
    InputName input;
    take_name(argument, input.shown, input.shown_bytes);
    input.refusal = why;
    return input;
}

InputName found(const std::string& shown, const std::string& path, const std::string& file) {
    InputName input;
    take_name(shown, input.shown, input.shown_bytes);
    input.path = path;
    take_name(file, input.file, input.file_bytes);
    input.name = base_of(input.file);
    input.is_p_file = picture_file_kind(file) == PictureFileKind::kP;
    input.is_mag = is_mag_name(file);
    return input;
}

// Why a name without wildcards that the search does not find is no input: what opening it says.
std::string not_found(const std::string& path) {
    InputFd fd;
    const Status opened = open_input_file(path, {}, fd);
    return opened.ok() ? "not found" : opened.error;
}

// The picture files inside a disk image that an "IMAGE::PATTERN" argument names; a pattern
// without an extension stands for that name with any extension, as on the host.
void add_image_inputs(const std::string& argument, std::vector<InputName>& inputs) {
    const std::string pattern = argument.substr(argument.find("::") + 2);
    const std::string with_extension = dos_extension_part(pattern).empty() ? argument + ".*" : argument;
    std::vector<ImageInput> files;
    if (Status found_files = find_image_inputs(with_extension, files); !found_files.ok()) {
        inputs.push_back(refused(argument, found_files.error));
        return;
    }
    size_t pictures = 0;
    for (const ImageInput& f : files)
        if (is_input_name(f.file)) inputs.push_back(found(f.shown, f.path, f.file)), ++pictures;
    if (pictures == 0) inputs.push_back(refused(argument, "no .ZRV or .P file matches"));
}

}  // namespace

std::vector<InputName> find_inputs(const std::vector<std::string>& arguments, const std::string& stdin_name,
                                   bool keep_extension) {
    std::vector<InputName> inputs;
    DosSearch search;
    for (const std::string& argument : arguments) {
        if (argument == "-") {
            inputs.push_back(found(stdin_name, "-", stdin_name));
            continue;
        }
        if (names_image_files(argument)) {
            add_image_inputs(argument, inputs);
            continue;
        }
        const bool named = !has_wildcard(argument) && !dos_extension_part(argument).empty();
        if (named && !is_input_name(argument)) {
            inputs.push_back(refused(argument, "not a .ZRV, .P or .MAG file"));
            continue;
        }
        // Without an extension, an argument stands for that name with any extension.
        const std::string pattern = dos_extension_part(argument).empty() ? argument + ".*" : argument;
        const std::string directory = dos_directory_part(pattern);
        size_t pictures = 0;
        for (const DosMatch& match : dos_find_files(search, pattern)) {
            if (!is_input_name(match.name)) continue;
            inputs.push_back(found(directory + match.name, directory + match.name, match.name));
            ++pictures;
        }
        if (pictures == 0) inputs.push_back(refused(argument, named ? not_found(argument) : "no .ZRV or .P file matches"));
    }
    std::map<std::string, size_t> named;  // NAME -> the inputs that have it
    for (const InputName& input : inputs)
        if (input.refusal.empty()) ++named[input.name];
    for (InputName& input : inputs)
        if (input.refusal.empty() && (keep_extension || named[input.name] > 1)) input.name = input.file;
    return inputs;
}
