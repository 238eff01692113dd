// translate_or_key("in.a_comment") is not a use.
auto a = translate_or_key("scan.plain");
auto b = translate_or_key(
    "scan.broken_line", { { "name", name } });
auto c = translate_key(parent(locale, 1), "scan.second");
auto d = my_text_key("scan.not_ours");
constexpr auto e = text_key("scan.kept");
auto f = translate_or_key(counted_key("scan.counted", form));
