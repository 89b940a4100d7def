#!/usr/bin/python3
"""Writes the sample service's document root: catalogue, page images, PDFs.

Usage: generate.py OUT_DIR --host HOST[:PORT] [--preview-base URL] [--big] [--books N]

OUT_DIR/www is wiped and rebuilt on every run. A fixed seed drives every
choice, so the same arguments always give byte-identical files; tests may
therefore hard-code what they read from OUT_DIR/catalogue-summary.json.
Standard library only, plus ImageMagick's `convert` for the page images.
"""

import argparse
import functools
import gzip
import json
import os
import random
import re
import shutil
import subprocess
import sys
import uuid
from pathlib import Path

SEED = 20240901

CATALOGUE_DIR = "zxx/ndrs/resources/tch_material"
VERSION_FILE = CATALOGUE_DIR + "/version/data_version.json"
PDF_DIR = "edu_product/esp/assets_document"
# The other place a book may lie, as the service's own hint to readers says.
ALTERNATE_PDF_DIR = "edu_product/esp/assets"
# nginx answers 404 under PDF_DIR for the books listed here.
MOVED_BOOKS_MAP = "moved-books.map"
DEFAULT_PDF = "edu_product/esp/default.pdf"
ERROR_PAGE = "errors/404.html"

# Three files, and more books than the 3000 records books.xl holds: a reader
# keeps the last 600 beside it. --books N writes N books instead, in part
# files of PART_ENTRIES each and the rest in the last, for figures of
# larger catalogues.
DEFAULT_BOOKS = 3600
PART_ENTRIES = 1300
FIRST_PART_NUMBER = 100
TABLE_CAPACITY = 3000


def part_sizes(books):
    sizes = [PART_ENTRIES] * (books // PART_ENTRIES)
    if books % PART_ENTRIES:
        sizes.append(books % PART_ENTRIES)
    return tuple(sizes)


PART_SIZES = part_sizes(DEFAULT_BOOKS)
PART_NUMBERS = tuple(range(FIRST_PART_NUMBER, FIRST_PART_NUMBER + len(PART_SIZES)))

PAGE_COUNT = 8
PAGE_SIZE = (600, 800)
# Saturated and far apart from each other and from white, black and grey,
# so a screenshot test can tell the pages apart with a loose tolerance.
PAGE_COLOURS = {
    1: (200, 30, 30),
    2: (30, 90, 200),
    3: (40, 160, 60),
    4: (230, 160, 20),
    5: (130, 50, 170),
    6: (20, 160, 170),
    7: (230, 90, 150),
    8: (110, 80, 40),
}
FONT_CANDIDATES = (
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
)

DEFAULT_PDF_SIZE = 20800
ERROR_PAGE_SIZE = 20480
# Sizes around the program's limits: below 1000 bytes nothing is written,
# below 9999 bytes a download counts as failed.
SIZED_PDFS = {
    "size-999": 999,
    "size-1000": 1000,
    "size-9998": 9998,
    "size-9999": 9999,
    "big-20mb": 20 * 1024 * 1024,
}
BIG_PDF = ("big-200mb", 200 * 1024 * 1024)

# The program's drop-down lists; the first 3000 entries must give every item
# at least one hit, or a filter test has nothing to find.
SUBJECT_ITEMS = ("语文", "数学", "英语", "历史", "物理", "化学", "生物", "地理",
                 "信息", "音乐", "美术", "体育", "科学", "活动手册")
EDITION_ITEMS = (
    "统编版", "人教版", "北师大版", "外研社版", "闽教版", "冀教版", "苏教版", "青岛版",
    "华东师大版", "辽师大版", "西南师大版", "重庆大学版", "清华大学版", "粤教粤人版",
    "粤教粤科版", "鲁教湘教版", "粤教版", "北京版", "沪教版", "川教版", "鄂教版", "辽海版",
    "湘少版", "冀少版", "苏少版", "湘文艺版", "华文社版", "粤教花城版", "岭南美版",
    "浙人美版", "晋人版", "冀人版", "冀美版", "陕旅版", "赣美版", "译林版", "教科版",
    "湘科版", "接力版", "科普版", "人音版", "人美版", "大象社版", "人教鄂教版", "沪科教版",
    "西泠印社版", "科学社版", "未来社版", "沪外教版", "地质社版", "桂教版")
DISABILITY_SCHOOLS = ("培智", "盲校", "聋校")
PRIMARY_GRADES = ("一年级", "二年级", "三年级", "四年级", "五年级", "六年级")
JUNIOR_GRADES = ("七年级", "八年级", "九年级")

G = PRIMARY_GRADES
# (title word, subject tag, editions, grades). A few editions that no
# drop-down item names are mixed in, as a real catalogue has them too.
PRIMARY = (
    ("语文", "语文", ("统编版",), G),
    ("数学", "数学", ("人教版", "北师大版", "苏教版", "青岛版", "冀教版", "西南师大版", "北京版"), G),
    ("英语（三年级起点）", "英语", ("人教版", "外研社版", "译林版", "冀教版", "湘少版", "接力版",
                          "科普版", "闽教版", "陕旅版", "川教版", "辽师大版", "重庆大学版",
                          "清华大学版", "沪外教版"), G[2:]),
    ("英语（一年级起点）", "英语", ("外研社版", "北京版", "人教版"), G),
    ("科学", "科学", ("教科版", "苏教版", "人教鄂教版", "冀人版", "湘科版", "大象社版",
                   "粤教粤科版", "青岛版", "鄂教版"), G),
    ("科学活动手册", "科学", ("教科版", "大象社版", "湘科版"), G[2:]),
    ("道德与法治", "道德与法治", ("统编版",), G),
    ("音乐", "音乐", ("人音版", "湘文艺版", "粤教花城版", "苏少版", "人教版", "西南师大版", "接力版"), G),
    ("美术", "美术", ("人美版", "岭南美版", "浙人美版", "冀美版", "赣美版", "苏少版", "湘美版"), G),
    ("体育与健康", "体育", ("人教版", "华东师大版", "科学社版"), G),
    ("信息科技", "信息", ("闽教版", "川教版", "清华大学版", "重庆大学版", "桂教版", "粤教版",
                     "未来社版", "浙教版"), G[2:]),
    ("书法练习指导", "书法", ("西泠印社版", "华文社版", "辽海版", "苏少版", "北师大版"), G[2:]),
    ("劳动", "劳动", ("辽海版", "北京版", "晋人版"), G),
)
J = JUNIOR_GRADES
JUNIOR = (
    ("语文", "语文", ("统编版",), J),
    ("数学", "数学", ("人教版", "北师大版", "华东师大版", "沪科教版", "冀教版", "青岛版",
                   "北京版", "湘教版", "浙教版"), J),
    ("英语", "英语", ("人教版", "外研社版", "译林版", "冀教版", "北师大版", "沪教版", "鲁教湘教版"), J),
    ("历史", "历史", ("统编版",), J),
    ("物理", "物理", ("人教版", "北师大版", "沪科教版", "教科版", "粤教粤科版", "北京版"), J[1:]),
    ("化学", "化学", ("人教版", "科学社版", "沪教版", "鲁教湘教版", "粤教版", "北京版"), J[2:]),
    ("生物学", "生物", ("人教版", "北师大版", "苏教版", "冀少版", "北京版", "济南版"), J[:2]),
    ("地理", "地理", ("人教版", "湘教版", "地质社版", "晋人版", "粤教粤人版", "中图版"), J[:2]),
    ("道德与法治", "道德与法治", ("统编版",), J),
    ("音乐", "音乐", ("人音版", "湘文艺版", "粤教花城版", "人教版", "苏少版"), J),
    ("美术", "美术", ("人美版", "岭南美版", "浙人美版", "冀美版", "赣美版", "人教版"), J),
    ("体育与健康", "体育", ("人教版", "华东师大版"), J),
    ("信息科技", "信息", ("川教版", "清华大学版", "粤教版", "闽教版", "桂教版", "重庆大学版",
                     "未来社版"), J),
    ("综合实践活动手册", "综合实践", ("辽海版", "科学社版"), J),
)
SENIOR_BOOKS = ("必修第一册", "必修第二册", "必修第三册",
                "选择性必修第一册", "选择性必修第二册", "选择性必修第三册")
SENIOR = (
    ("语文", "语文", ("统编版",), ("必修上册", "必修下册", "选择性必修上册", "选择性必修中册",
                                  "选择性必修下册")),
    ("数学", "数学", ("人教版", "北师大版", "苏教版", "湘教版", "沪教版"), SENIOR_BOOKS),
    ("英语", "英语", ("人教版", "外研社版", "北师大版", "译林版", "沪外教版", "重庆大学版"), SENIOR_BOOKS),
    ("物理", "物理", ("人教版", "教科版", "粤教版", "鲁科版", "沪科教版"), SENIOR_BOOKS),
    ("化学", "化学", ("人教版", "鲁科版", "苏教版"), SENIOR_BOOKS[:2] + SENIOR_BOOKS[3:]),
    ("生物学", "生物", ("人教版", "北师大版", "苏教版", "浙科版"), ("必修1分子与细胞", "必修2遗传与进化",
                                                      "选择性必修1稳态与调节")),
    ("地理", "地理", ("人教版", "湘教版", "中图版", "鲁教湘教版"), SENIOR_BOOKS[:2] + SENIOR_BOOKS[3:]),
    ("历史", "历史", ("统编版",), ("中外历史纲要（上）", "中外历史纲要（下）",
                                  "选择性必修1国家制度与社会治理")),
    ("思想政治", "思想政治", ("统编版",), ("必修1中国特色社会主义", "必修2经济与社会",
                                      "选择性必修3逻辑与思维")),
    ("信息技术", "信息", ("教科版", "粤教版", "沪科教版", "中图版", "浙教版"), ("必修1数据与计算",
                                                              "必修2信息系统与社会")),
    ("音乐", "音乐", ("人音版", "湘文艺版", "粤教花城版"), ("必修音乐鉴赏", "必修歌唱")),
    ("美术", "美术", ("人美版", "湘美版"), ("必修美术鉴赏", "选择性必修绘画")),
    ("体育与健康", "体育", ("人教版", "华东师大版"), ("全一册",)),
)
SCHOOL_SERIES = {
    "培智": ("培智学校义务教育实验教科书",
             ("生活语文", "生活数学", "生活适应", "劳动技能", "唱游与律动", "绘画与手工")),
    "盲校": ("盲校义务教育实验教科书",
             ("语文", "数学", "英语", "科学", "历史", "物理", "化学", "生物", "地理")),
    "聋校": ("聋校义务教育实验教科书",
             ("语文", "数学", "沟通与交往", "律动", "美工", "科学")),
}
SERIES_PREFIXES = (("义务教育教科书·", 80), ("义务教育教科书 · ", 15), ("义务教育教科书", 5))
LATER_EDITION_TAGS = ("2024年版", "修订版", "五四学制版")
SENTENCES = (
    "本册教材依据现行课程标准编写，内容循序渐进，兼顾基础知识与能力培养。",
    "书中配有大量插图、阅读材料和练习，便于课堂教学和学生自主学习。",
    "每个单元设有学习目标、探究活动和单元小结，帮助学生梳理所学内容。",
    "电子文本与纸质教材内容一致，页码对应，可用于备课、预习和复习。",
    "教师可结合本地实际灵活安排教学进度，适当拓展课外阅读与实践活动。",
    "教材注重联系学生生活经验，引导学生在情境中发现问题、解决问题。",
    "书后附有常用术语对照表和部分习题参考答案，供学生查阅。",
    "本资源仅供教学研究和学习参考使用，请勿用于商业用途。",
)


class Rng(random.Random):
    def uuid(self):
        return str(uuid.UUID(int=self.getrandbits(128), version=4))

    def weighted(self, pairs):
        return self.choices([p[0] for p in pairs], [p[1] for p in pairs])[0]

    def stamp(self, year_from=2021, year_to=2024):
        return "%04d-%02d-%02dT%02d:%02d:%02d.000+0800" % (
            self.randint(year_from, year_to), self.randint(1, 12), self.randint(1, 28),
            self.randint(7, 22), self.randint(0, 59), self.randint(0, 59))


def gbk_len(text):
    # What the program sees after its UTF-8 to GBK conversion: every missing
    # character becomes one "?" byte.
    return len(text.encode("gbk", errors="replace"))


@functools.lru_cache(maxsize=None)
def tag_id(dimension, name):
    # Same name, same id, across all entries, as in a shared tag dictionary.
    return str(uuid.uuid5(uuid.NAMESPACE_URL, "sample-tag:%s:%s" % (dimension, name)))


def make_tag(dimension, name):
    dim = tag_id("dimension", dimension)
    tid = tag_id(dimension, name)
    return {"tag_id": tid, "tag_name": name, "tag_path": "%s/%s" % (dim, tid),
            "tag_dimension": dimension}


class Book:
    """One catalogue entry before it is rendered to JSON."""

    def __init__(self, title, stage, subject, edition, grade=None, volume=None, pages=None):
        self.title = title
        self.stage = stage
        self.subject = subject
        self.edition = edition
        self.grade = grade
        self.volume = volume
        self.pages = pages
        self.later_edition = None
        self.edge = None


def school_book(rng, stage, slot, edition=None, grade=None):
    word, subject, editions, grades = slot
    edition = edition or rng.choice(editions)
    if stage == "高中":
        volume = grade or rng.choice(grades)
        # The old curriculum series says "高中" without "普通高中教科书".
        series = rng.weighted((("普通高中教科书·", 92), ("普通高中课程标准实验教科书·", 8)))
        return Book(series + word + volume, stage, subject, edition, None, volume)
    grade = grade or rng.choice(grades)
    volume = rng.choice(("上册", "下册", "全一册") if grade == "九年级" else ("上册", "下册"))
    series = rng.weighted(SERIES_PREFIXES)
    # Two more series names that the title clean-up knows; one of them carries
    # no dot, so a "·" stays in front of the subject.
    if subject == "科学" and stage == "小学" and grade in G[2:] and rng.random() < 0.3:
        series = "义务教育三至六年级·"
    elif subject == "信息" and grade in G[2:5] and rng.random() < 0.3:
        series = "义务教育三至五年级·"
    return Book(series + word + grade + volume, stage, subject, edition, grade, volume)


def disability_school_book(rng, kind, subject=None, short_series=False):
    series, subjects = SCHOOL_SERIES[kind]
    subject = subject or rng.choice(subjects)
    if short_series:
        # The blind-school series also appears without its final "教科书".
        series = series[:-3]
    grade = rng.choice(PRIMARY_GRADES + JUNIOR_GRADES)
    volume = rng.choice(("上册", "下册"))
    edition = rng.weighted((("人教版", 70), ("华东师大版", 10), (None, 20)))
    return Book(series + subject + grade + volume, "特殊教育", subject, edition, grade, volume)


def random_book(rng):
    stage = rng.weighted((("小学", 45), ("初中", 30), ("高中", 22), ("特殊教育", 3)))
    if stage == "特殊教育":
        kind = rng.choice(DISABILITY_SCHOOLS)
        return disability_school_book(rng, kind, short_series=kind == "盲校" and rng.random() < 0.3)
    slots = {"小学": PRIMARY, "初中": JUNIOR, "高中": SENIOR}[stage]
    return school_book(rng, stage, rng.choice(slots))


def coverage_books(rng):
    """One book or more for every grade, drop-down item and kind of school."""
    books = []
    for grade in PRIMARY_GRADES:
        books.append(school_book(rng, "小学", PRIMARY[1], grade=grade))
    for grade in JUNIOR_GRADES:
        books.append(school_book(rng, "初中", JUNIOR[0], grade=grade))
    for slot in SENIOR:
        books.append(school_book(rng, "高中", slot))
    for item in SUBJECT_ITEMS:
        stage, slot = next((st, s) for st, slots in (("初中", JUNIOR), ("小学", PRIMARY),
                                                     ("高中", SENIOR))
                           for s in slots if item in s[0])
        books.append(school_book(rng, stage, slot))
    for edition in EDITION_ITEMS:
        stage, slot = next((st, s) for st, slots in (("小学", PRIMARY), ("初中", JUNIOR),
                                                     ("高中", SENIOR))
                           for s in slots if edition in s[2])
        books.append(school_book(rng, stage, slot, edition=edition))
    for kind in DISABILITY_SCHOOLS:
        for _ in range(4):
            books.append(disability_school_book(rng, kind))
    books.append(disability_school_book(rng, "盲校", short_series=True))
    return books


def pad_title(head, target, filler="配套练习与学习指导合订本"):
    """Lengthens head to exactly target GBK bytes; an ASCII letter fixes the parity."""
    text = head
    i = 0
    while gbk_len(text) + 2 <= target:
        text += filler[i % len(filler)]
        i += 1
    while gbk_len(text) < target:
        text += "A"
    return text


def edge_books(rng):
    """Entries that exercise the reading and clean-up rules, by name."""
    edges = []

    def add(name, book, **changes):
        book.edge = (name, changes)
        edges.append(book)

    add("no_tag_list", school_book(rng, "小学", PRIMARY[0]), drop_tags=True)
    add("tag_list_not_array", school_book(rng, "初中", JUNIOR[1]), tags_as_object=True)
    add("no_edition_tag", school_book(rng, "初中", JUNIOR[3]), no_edition=True)
    book = school_book(rng, "小学", PRIMARY[1], edition="北师大版")
    book.later_edition = "2024年版"
    add("second_edition_tag_ignored", book, edition_first=True)
    add("edition_tag_last", school_book(rng, "高中", SENIOR[3], edition="教科版"), edition_last=True)
    add("no_preview", school_book(rng, "小学", PRIMARY[4]), drop_preview=True)
    add("no_custom_properties", school_book(rng, "初中", JUNIOR[2]), drop_custom=True)
    add("preview_three_pages", school_book(rng, "高中", SENIOR[1], edition="人教版"), pages=3)
    book = school_book(rng, "小学", PRIMARY[8], edition="人美版", grade="五年级")
    book.title = "义务教育教科书・美术五年级上册"  # U+30FB, absent from GBK
    add("title_katakana_dot", book)
    book = school_book(rng, "小学", PRIMARY[2], edition="外研社版", grade="三年级")
    book.title = "义务教育教科书·英语（三年级起点）三年级上册©"
    add("title_copyright_sign", book)
    book = school_book(rng, "初中", JUNIOR[2], edition="沪教版")
    book.edition = "沪教版・牛津"
    add("edition_katakana_dot", book)
    book = school_book(rng, "高中", SENIOR[8])
    book.title = "普通高中教科书·思想政治选择性必修3逻辑与思维（附教学参考资料、课堂练习与学业质量评价手册合订本）"
    add("title_over_80_bytes", book)
    # One ASCII byte up front puts byte 80 on the lead byte of a character.
    book = school_book(rng, "高中", SENIOR[2], edition="外研社版")
    book.title = pad_title("普通高中教科书·英语A必修第一册", 97)
    add("title_cut_inside_character", book)
    # 79 bytes and then a character GBK lacks: the "?" is byte 80.
    book = school_book(rng, "初中", JUNIOR[10], edition="人美版")
    book.title = pad_title("美术九年级上册（欣赏、造型、设计与应用）第3册", 79) + "©"
    add("title_80_bytes_last_missing", book)
    book = school_book(rng, "高中", SENIOR[9], edition="教科版")
    book.title = "普通高中教科书·信息技术必修1数据与计算:Python/编程实践"
    add("title_slash_colon", book)
    add("preview_path_over_180_bytes", school_book(rng, "初中", JUNIOR[4]), long_preview=True)
    add("escaped_json", school_book(rng, "初中", JUNIOR[0], grade="八年级"), escaped=True)
    add("science_grades_3_to_6", Book("义务教育三至六年级·科学", "小学", "科学", "教科版"))
    add("deaf_school_short_series", Book("聋校义务教育实验沟通与交往一年级上册", "特殊教育",
                                         "沟通与交往", "人教版", "一年级", "上册"))
    return edges


def render(rng, book, host, preview_base):
    book_id = rng.uuid()
    changes = book.edge[1] if book.edge else {}
    pages = changes.get("pages") or book.pages or rng.choice((4, 6, 8, 8, 8))

    tags = [make_tag("学段", book.stage)]
    if book.grade:
        tags.append(make_tag("年级", book.grade))
    tags.append(make_tag("学科", book.subject))
    if book.volume:
        tags.append(make_tag("册次", book.volume))
    if rng.random() < 0.2:
        tags.append(make_tag("类型", "电子教材"))
    # The edition is found by the first tag name holding "版", wherever it is.
    if book.edition and not changes.get("no_edition"):
        edition_tag = make_tag("版本", book.edition)
        if changes.get("edition_first"):
            at = 0
        elif changes.get("edition_last"):
            at = len(tags)
        else:
            at = rng.choice((0, 1, 2, len(tags), len(tags)))
        tags.insert(at, edition_tag)
        later = book.later_edition or (not changes.get("edition_last") and rng.random() < 0.1
                                       and rng.choice(LATER_EDITION_TAGS))
        if later:
            tags.append(make_tag("版本", later))

    preview_dir = "%s/preview/%s/" % (preview_base, book_id)
    if changes.get("long_preview"):
        preview_dir += "hi-res_" + "0123456789abcdef" * 10 + "/"
    preview = {"Slide%d" % n: "%s%d.jpg" % (preview_dir, n) for n in range(1, pages + 1)}
    pdf_address = "https://%s/%s/%s.pkg/pdf.pdf" % (host, PDF_DIR, book_id)
    publisher = (book.edition or "人教版").rstrip("版") + "出版社"
    created = rng.stamp(2021, 2023)
    size = rng.randint(4_000_000, 90_000_000)
    description = "《%s》。%s" % (book.title, "".join(rng.sample(SENTENCES, 4)))

    entry = {
        "id": book_id,
        "resource_type": "electronic_textbook",
        "resource_type_name": "电子教材",
        "title": book.title,
        "description": description,
        "language": "zh-CN",
        "status": "ONLINE",
        # A nested "id" and "title": only the top-level members count.
        "providers": [{"id": rng.uuid(), "name": publisher, "role": "publisher"}],
        "series": {"id": rng.uuid(), "title": book.title.split("·")[0] or "教材"},
        "tag_list": tags,
        "custom_properties": {
            "format": "pdf",
            "page_count": pages,
            "size": size,
            "width": 1240,
            "height": 1754,
            "preview": preview,
            "cover": preview["Slide1"],
            "isbn": "978-7-%03d-%05d-%d" % (rng.randint(100, 999), rng.randint(0, 99999),
                                            rng.randint(0, 9)),
            "original_title": book.title,
        },
        "files": [{"format": "pdf", "size": size, "md5": "%032x" % rng.getrandbits(128),
                   "address": pdf_address}],
        "create_time": created,
        "update_time": rng.stamp(2023, 2024),
        "size": size,
        "is_free": True,
        "downloadable": rng.random() < 0.97,
        "has_audio": rng.random() < 0.15,
        "stats": {"views": rng.randint(0, 900000), "downloads": rng.randint(0, 90000),
                  "favourites": rng.randint(0, 5000)},
    }
    if rng.random() < 0.5:
        # Key order differs between producers; "id" need not come first.
        entry = dict(sorted(entry.items()))
    if changes.get("drop_tags"):
        del entry["tag_list"]
    if changes.get("tags_as_object"):
        entry["tag_list"] = {"count": len(tags)}
    if changes.get("drop_preview"):
        del entry["custom_properties"]["preview"]
        del entry["custom_properties"]["cover"]
    if changes.get("drop_custom"):
        del entry["custom_properties"]
    return entry


def entry_json(entry, escaped=False):
    if escaped:
        # The same data with every non-ASCII character and "/" escaped.
        return json.dumps(entry, ensure_ascii=True, separators=(",", ":")).replace("/", "\\/")
    return json.dumps(entry, ensure_ascii=False, separators=(",", ":"))


def build_catalogue(host, preview_base):
    rng = Rng(SEED)
    total = sum(PART_SIZES)
    first = [
        school_book(rng, "小学", PRIMARY[1], edition="人教版", grade="一年级"),
        school_book(rng, "小学", PRIMARY[0], edition="统编版", grade="三年级"),
        school_book(rng, "高中", SENIOR[3], edition="人教版", grade="必修第一册"),
    ]
    # Fixed, readable first rows for demos and for tests that compare them.
    first[0].title = "义务教育教科书·数学一年级上册"
    first[1].title = "义务教育教科书 · 语文三年级下册"
    first[2].title = "普通高中教科书·物理必修第一册"

    edges = edge_books(rng)
    body = coverage_books(rng)
    body += [random_book(rng) for _ in range(TABLE_CAPACITY - len(first) - len(body) - len(edges))]
    rng.shuffle(body)
    for k, book in enumerate(edges):
        body.insert(9 + 53 * k, book)
    books = first + body
    books += [random_book(rng) for _ in range(total - len(books))]
    assert len(books) == total

    entries = [render(rng, book, host, preview_base) for book in books]
    return books, entries


def write_catalogue(www, host, preview_base):
    books, entries = build_catalogue(host, preview_base)
    part_urls = []
    start = 0
    edge_cases = {}
    for number, size in zip(PART_NUMBERS, PART_SIZES):
        path = "%s/parts/part_%d.json" % (CATALOGUE_DIR, number)
        lines = []
        for i in range(start, start + size):
            escaped = bool(books[i].edge and books[i].edge[1].get("escaped"))
            lines.append(entry_json(entries[i], escaped))
            if books[i].edge:
                edge_cases[books[i].edge[0]] = {
                    "index": i + 1, "part": len(part_urls) + 1,
                    "id": entries[i]["id"], "title": entries[i]["title"]}
        write_text(www / path, "[\n" + ",\n".join(lines) + "\n]\n")
        write_gzipped(www / path)
        part_urls.append("https://%s/%s" % (host, path))
        start += size

    version = {
        "version": 20240901,
        "update_time": "2024-09-01 08:00:00",
        "count": len(entries),
        "urls": ",".join(part_urls),
        "checksum": "%032x" % Rng(SEED + 1).getrandbits(128),
    }
    write_text(www / VERSION_FILE, json.dumps(version, ensure_ascii=False, indent=2) + "\n")
    return part_urls, edge_cases


def write_text(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8", newline="\n")


def write_gzipped(path):
    """PATH.gz beside PATH, for nginx to send a client that takes gzip.

    No name or time in its header: the same content gives the same bytes.
    """
    compressed = gzip.compress(path.read_bytes(), compresslevel=9, mtime=0)
    path.with_name(path.name + ".gz").write_bytes(compressed)


def edition_of(entry):
    tags = entry.get("tag_list")
    if not isinstance(tags, list):
        return ""
    return next((t.get("tag_name", "") for t in tags if "版" in t.get("tag_name", "")), "")


def check_catalogue(www, host):
    """Re-reads what was written and fails loudly when a promise is broken."""
    problems = []
    version = json.loads((www / VERSION_FILE).read_text(encoding="utf-8"))
    urls = version["urls"].split(",")
    if len(urls) != len(PART_NUMBERS):
        problems.append("version file names %d part files" % len(urls))
    entries = []
    prefix = "https://%s/" % host
    for url, size in zip(urls, PART_SIZES):
        raw = (www / url[len(prefix):]).read_bytes()
        # The program's UTF-8 conversion gives up on four-byte sequences.
        if re.search(rb"[\xf0-\xf7]", raw):
            problems.append("%s holds a character beyond the 16-bit range" % url)
        part = json.loads(raw.decode("utf-8"))
        if len(part) != size:
            problems.append("%s holds %d entries, not %d" % (url, len(part), size))
        entries += part
    if len(entries) != sum(PART_SIZES):
        problems.append("%d entries, not %d" % (len(entries), sum(PART_SIZES)))
    ids = [e["id"] for e in entries]
    if len(set(ids)) != len(ids) or any(len(i) != 36 for i in ids):
        problems.append("ids are not unique 36-character strings")

    head = entries[:TABLE_CAPACITY]
    titles = [e["title"] for e in head]
    editions = {edition_of(e) for e in head}
    wanted = [("grade " + g, g, titles) for g in PRIMARY_GRADES + JUNIOR_GRADES]
    wanted += [("senior high", "普通高中", titles)]
    wanted += [("subject " + s, s, titles) for s in SUBJECT_ITEMS]
    wanted += [("school for " + k, k, titles) for k in DISABILITY_SCHOOLS]
    for label, needle, haystack in wanted:
        if not any(needle in t for t in haystack):
            problems.append("no %s among the first %d entries" % (label, TABLE_CAPACITY))
    for edition in EDITION_ITEMS:
        if edition not in editions:
            problems.append("no edition %s among the first %d entries" % (edition, TABLE_CAPACITY))
    if not any(gbk_len(t) > 80 for t in titles):
        problems.append("no title longer than 80 GBK bytes")
    if not any("?" in t.encode("gbk", errors="replace").decode("gbk") for t in titles):
        problems.append("no title with a character GBK lacks")
    if problems:
        sys.exit("generate.py: catalogue check failed:\n  " + "\n  ".join(problems))
    return entries


def start_pages(www):
    """Starts one convert per page and returns the running processes."""
    out = www / "preview/pages"
    out.mkdir(parents=True, exist_ok=True)
    font = next((f for f in FONT_CANDIDATES if os.path.exists(f)), None)
    jobs = []
    for n, (r, g, b) in PAGE_COLOURS.items():
        cmd = ["convert", "-size", "%dx%d" % PAGE_SIZE, "xc:rgb(%d,%d,%d)" % (r, g, b)]
        if font:
            cmd += ["-font", font]
        cmd += ["-pointsize", "420", "-fill", "white", "-stroke", "black", "-strokewidth", "6",
                "-gravity", "center", "-annotate", "+0+0", str(n),
                # Full-resolution chroma keeps the flat background at its exact colour.
                "-sampling-factor", "1x1", "-quality", "95", "-strip", str(out / ("%d.jpg" % n))]
        jobs.append(subprocess.Popen(cmd))
    return jobs


def finish_pages(jobs):
    for job in jobs:
        if job.wait() != 0:
            sys.exit("generate.py: convert failed with status %d" % job.returncode)


def write_pdf(path, size, text):
    """Writes a one-page PDF of exactly `size` bytes.

    The bulk is an unreferenced stream object; a viewer skips it through the
    cross-reference table. Large fillers are left as a hole in a sparse file,
    so 200 MB cost neither time nor disk.
    """
    content = ("BT /F1 24 Tf 72 760 Td (%s) Tj ET" % text).encode("ascii")
    fixed = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    ]

    def layout(filler, slack):
        head = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(fixed, 1):
            offsets.append(len(head))
            head += b"%d 0 obj\n%s\nendobj\n" % (number, body)
        offsets.append(len(head))
        head += b"6 0 obj\n<< /Length %d >>\nstream\n" % filler
        # Blanks before the cross-reference table absorb the byte or two by
        # which a longer number can overshoot the exact size.
        middle = b"\nendstream\nendobj\n" + b" " * slack
        tail = bytearray(b"xref\n0 7\n0000000000 65535 f \n")
        for offset in offsets:
            tail += b"%010d 00000 n \n" % offset
        tail += b"trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(head) + filler + len(middle))
        return bytes(head), middle, bytes(tail)

    def total(filler, slack):
        head, middle, tail = layout(filler, slack)
        return len(head) + filler + len(middle) + len(tail)

    estimate = size - total(0, 0)
    if estimate < 0:
        raise ValueError("a PDF cannot be as small as %d bytes" % size)
    filler, slack = next((f, s) for f in range(estimate, max(estimate - 40, -1), -1)
                         for s in range(4) if total(f, s) == size)
    head, middle, tail = layout(filler, slack)

    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as f:
        f.write(head)
        if filler > 1 << 20:
            f.seek(filler, os.SEEK_CUR)
        else:
            line = b"% sample filler, ignored by any reader\n"
            f.write((line * (filler // len(line) + 1))[:filler])
        f.write(middle)
        f.write(tail)
    if path.stat().st_size != size:
        sys.exit("generate.py: %s is %d bytes, not %d" % (path, path.stat().st_size, size))


def write_error_page(path):
    head = ("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
            "<title>404 Not Found</title></head>\n<body>\n<h1>404 Not Found</h1>\n"
            "<p>您访问的资源不存在或已下线。</p>\n<!--\n").encode("utf-8")
    tail = b"\n-->\n</body>\n</html>\n"
    line = b"padding so that a short error reply is not mistaken for a short file\n"
    filler = ERROR_PAGE_SIZE - len(head) - len(tail)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(head + (line * (filler // len(line) + 1))[:filler] + tail)


def write_pdfs(www, big):
    write_pdf(www / DEFAULT_PDF, DEFAULT_PDF_SIZE, "Sample textbook")
    sized = dict(SIZED_PDFS)
    if big:
        sized[BIG_PDF[0]] = BIG_PDF[1]
    for name, size in sized.items():
        write_pdf(www / PDF_DIR / (name + ".pkg") / "pdf.pdf", size, "Sample textbook " + name)
    write_error_page(www / ERROR_PAGE)
    return sized


def write_moved_books(out, www, entries):
    """Some books of the catalogue lie only under the alternate folder, and
    some show an HTML page with status 200 in their usual place: entries 2
    and 3 are missing from PDF_DIR, entries 4 and 5 are a page there."""
    only_alternate = [e["id"] for e in entries[1:3]]
    html_in_place = [e["id"] for e in entries[3:5]]
    for book_id in only_alternate + html_in_place:
        write_pdf(www / ALTERNATE_PDF_DIR / (book_id + ".pkg") / "pdf.pdf", DEFAULT_PDF_SIZE,
                  "Sample textbook " + book_id[:8])
    page = ("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            "<title>资源维护中</title></head><body><p>资源维护中，请稍后再试。</p>"
            + "<!-- " + "x" * 12000 + " -->" + "</body></html>\n").encode("utf-8")
    for book_id in html_in_place:
        path = www / PDF_DIR / (book_id + ".pkg") / "pdf.pdf"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(page)
    write_text(out / MOVED_BOOKS_MAP,
               "".join("/%s/%s.pkg/pdf.pdf 1;\n" % (PDF_DIR, i) for i in only_alternate))
    return only_alternate, html_in_place


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir", type=Path)
    parser.add_argument("--host", required=True, help="HOST[:PORT] that the addresses name")
    parser.add_argument("--preview-base",
                        help="scheme://host[:port] of the page images (default https://HOST)")
    parser.add_argument("--big", action="store_true", help="also write the 200 MB file")
    parser.add_argument("--books", type=int, default=DEFAULT_BOOKS,
                        help="books in the catalogue, at least %d (default %d)" % (TABLE_CAPACITY, DEFAULT_BOOKS))
    args = parser.parse_args()
    if args.books < TABLE_CAPACITY:
        parser.error("--books takes at least %d: the first %d books cover every list item" %
                     (TABLE_CAPACITY, TABLE_CAPACITY))
    global PART_SIZES, PART_NUMBERS
    PART_SIZES = part_sizes(args.books)
    PART_NUMBERS = tuple(range(FIRST_PART_NUMBER, FIRST_PART_NUMBER + len(PART_SIZES)))
    if not re.fullmatch(r"[A-Za-z0-9.\-]+(:[0-9]{1,5})?", args.host):
        parser.error("--host takes HOST or HOST:PORT, without a scheme")
    preview_base = (args.preview_base or "https://" + args.host).rstrip("/")

    out = args.out_dir.resolve()
    www = out / "www"
    shutil.rmtree(www, ignore_errors=True)
    www.mkdir(parents=True)

    # The images take a while; they are drawn while the catalogue is written.
    page_jobs = start_pages(www)
    part_urls, edge_cases = write_catalogue(www, args.host, preview_base)
    entries = check_catalogue(www, args.host)
    sized = write_pdfs(www, args.big)
    only_alternate, html_in_place = write_moved_books(out, www, entries)
    finish_pages(page_jobs)

    summary = {
        "host": args.host,
        "preview_base": preview_base,
        "version_url": "https://%s/%s" % (args.host, VERSION_FILE),
        "part_urls": part_urls,
        "part_files": len(PART_SIZES),
        "entries_per_part": list(PART_SIZES),
        "total_entries": len(entries),
        "first_entries": [{"id": e["id"], "title": e["title"]} for e in entries[:3]],
        "edge_cases": edge_cases,
        "page_count": PAGE_COUNT,
        "page_size": list(PAGE_SIZE),
        "page_colours": {str(n): list(c) for n, c in PAGE_COLOURS.items()},
        "pdf_url_pattern": "https://%s/%s/<id>.pkg/pdf.pdf" % (args.host, PDF_DIR),
        "default_pdf_size": DEFAULT_PDF_SIZE,
        "pdf_sizes_by_id": sized,
        "alternate_pdf_url_pattern": "https://%s/%s/<id>.pkg/pdf.pdf" % (args.host, ALTERNATE_PDF_DIR),
        "only_alternate_ids": only_alternate,
        "html_in_place_ids": html_in_place,
        "missing_id": "missing",
        "missing_status": 404,
        "missing_body_size": ERROR_PAGE_SIZE,
    }
    write_text(out / "catalogue-summary.json",
               json.dumps(summary, ensure_ascii=False, indent=2) + "\n")


if __name__ == "__main__":
    main()
