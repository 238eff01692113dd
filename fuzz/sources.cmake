# The portable sources the native build compiles, and the tests that run on them. A file here has
# no _win32 suffix and needs no Windows header. The lists hold the parsers of outside input and
# what they stand on, with the tests of those parsers; the cross build under Wine runs the rest.

vumo_native_library(platform
  SOURCES
    platform/current_locale.cpp platform/data_folders.cpp platform/error.cpp platform/log.cpp
    platform/os_error.cpp platform/panic.cpp platform/platform_error.cpp platform/shared_string.cpp
    platform/string_arena.cpp platform/utf.cpp
    platform/windows/http_url.cpp
  NATIVE fuzz/native/platform_native.cpp fuzz/native/thread_native.cpp
  DEPS fmt::fmt utf8proc::utf8proc Threads::Threads)

vumo_native_library(core
  SOURCES
    core/model/collate.cpp core/model/entry.cpp core/location/location.cpp core/model/lower_case.cpp core/location/remote_address.cpp core/report/scrub.cpp
    core/model/sort.cpp core/walk/tree.cpp core/model/upper_case.cpp
    core/fs/file_system.cpp core/fs/io_error.cpp core/fs/local_paths.cpp core/fs/location_error.cpp
    core/fs/reparse_data.cpp
    core/image/image_size.cpp core/image/tiff_metadata.cpp
    core/index/file_kinds.cpp core/index/persist.cpp core/index/pinyin.cpp core/index/relative_path.cpp
    core/index/storage.cpp core/index/storage_paths.cpp core/index/tree.cpp
    core/index_query/query.cpp core/index_query/term_editing.cpp
    core/internal/windows_path.cpp core/internal/wtf8.cpp
    core/json/printer.cpp core/json/reader.cpp core/json/value.cpp
    core/archive/archive_error.cpp core/catalogue/catalogue.cpp core/catalogue/catalogue_blocks.cpp
    core/folder_handler/folder_handler_error.cpp core/folder_handler/registry_access.cpp
    core/location/name_problem.cpp
    core/watch/change_records.cpp core/watch/watch_paths.cpp
    core/image/camera_raw.cpp core/image/image_dimensions.cpp core/image/jpeg_codec.cpp core/image/jpeg_header.cpp
    core/image/picture_loader.cpp core/image/thumbnail_codec.cpp
    core/media/host_lines.cpp core/media/media_key.cpp core/media/thumb_host_messages.cpp
    core/media/video_host_messages.cpp core/thumb_cache/thumb_cache_format.cpp
  NATIVE fuzz/native/core_native.cpp
  DEPS vumo::platform nlohmann_json::nlohmann_json libjpeg-turbo::jpeg-static WebP::webp WebP::webpdemux)
vumo_embed_text(vumo_core pinyin_text ../core/data/pinyin.txt)
vumo_embed_text(vumo_core pinyin_more_text ../core/data/pinyin_more.txt)

vumo_native_library(indexd
  SOURCES indexd/mft_reader.cpp indexd/mft_records.cpp indexd/protocol.cpp indexd/usn.cpp indexd/visibility.cpp
  DEPS vumo::core)

# The readers of the previews: text in its encodings, the highlighter, Markdown, Office parts and EPUB.
vumo_native_library(formats
  SOURCES
    formats/highlight.cpp formats/internal/html_entities.cpp formats/internal/html_entity_lookup.cpp
    formats/markdown.cpp formats/markdown_images.cpp formats/office_xml.cpp formats/spreadsheet.cpp
    formats/text.cpp formats/text_lines.cpp formats/word_document.cpp formats/xml_reader.cpp
  DEPS vumo::core md4c::md4c utf8proc::utf8proc)

# Of the UI framework: the icon documents, the keystroke and key context parsers, and the input
# methods' UTF-16 offsets.
vumo_native_library(gui
  SOURCES
    gui/app/fatal.cpp gui/ime/utf16_offsets.cpp
    gui/keys/key_context.cpp gui/keys/keystroke.cpp
    gui/svg/flatten.cpp gui/svg/svg_cache.cpp gui/svg/svg_document.cpp
  DEPS vumo::platform)

# Of the file-operation engine: the recycle bin's information records and its usage cache files.
vumo_native_library(fileops
  SOURCES fileops/bin_usage.cpp fileops/recycle_record.cpp
  DEPS vumo::core)

# Of the UI components: where a text field's caret may stand in the text it takes from outside.
vumo_native_library(ui
  SOURCES ui/text_input/text_boundaries.cpp
  DEPS vumo::gui)

# Of the application: the settings document, its reader and the upgrades of older documents, the
# command texts of the outside programs, and the arguments of pinned shortcuts.
vumo_native_library(app
  SOURCES
    app/external/external_command.cpp
    app/platform/program_starts.cpp
    app/platform/shortcuts.cpp app/start/start_options.cpp
    app/settings/atomic_write.cpp app/settings/internal/read_helpers.cpp app/settings/legacy_tools.cpp
    app/settings/session.cpp app/settings/session_json.cpp app/settings/settings.cpp
    app/settings/settings_document.cpp app/settings/settings_migrations.cpp app/settings/settings_reader.cpp
  NATIVE fuzz/native/app_native.cpp
  DEPS vumo::core)

vumo_native_test(platform
  SOURCES platform/tests/http_url_test.cpp platform/tests/shared_string_test.cpp
    platform/tests/string_arena_test.cpp platform/tests/utf_test.cpp
  DEPS vumo::platform)

vumo_native_test(core
  SOURCES
    core/tests/image_size_test.cpp core/tests/index_query_test.cpp
    core/tests/index_storage_test.cpp core/tests/json_test.cpp core/tests/location_test.cpp
    core/tests/remote_address_test.cpp core/tests/reparse_data_test.cpp core/tests/term_editing_test.cpp
    core/tests/thumb_host_messages_test.cpp core/tests/tiff_metadata_test.cpp
    core/tests/video_host_messages_test.cpp
  DEPS vumo::core)

vumo_native_test(formats
  SOURCES formats/tests/highlight_test.cpp formats/tests/markdown_test.cpp formats/tests/office_test.cpp
    formats/tests/text_test.cpp
  DEPS vumo::formats)

vumo_native_test(indexd
  SOURCES indexd/tests/mft_records_test.cpp indexd/tests/protocol_test.cpp
  DEPS vumo::indexd)

vumo_native_test(gui
  SOURCES gui/tests/key_context_test.cpp gui/tests/keystroke_test.cpp gui/tests/svg_test.cpp
  DEPS vumo::gui)

vumo_native_test(app
  SOURCES app/tests/settings_reader_test.cpp app/tests/external_command_test.cpp
  DEPS vumo::app)

vumo_native_test(fileops
  SOURCES fileops/tests/bin_usage_test.cpp fileops/tests/recycle_record_test.cpp
  DEPS vumo::fileops)
