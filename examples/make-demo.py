#!/usr/bin/env python3
"""Writes examples/demo.cry: a made-up subject's ZRT results, scrambled with the
demo key of examples/vesk-zrt-demo.ini. Only the demo and the tests use it."""
import pathlib

KEY = b"demozrtky"

LINES = [
    "Результаты обследования по методике ZRT",
    "Испытуемый: Петрова А. С., 29 лет; дата обследования 14.11.2026",
    "Петрова А.С. 2026-11-14",
    "Методика ZRT: внимание, скорость восприятия и кратковременная память на числа.",
    "Пять заданий; в каждом испытуемый отмечает заданные числа в таблице.",
    "N+ - число верных [+] выборов, N- - число ошибочных выборов,",
    "Nadd - число дополнительных (пропущенных) выборов.",
    "Норма рассчитана по выборке из 412 человек.",
    "Время на одно задание: 60 с.",
    "Испытуемый: Петрова А. С.",
    "17,4",
    "3,1",
    "Результаты по заданиям:",
    "",
    "Задание      N+   N- Nadd  Время",
] + [
    # Columns 11-15 N+, 16-20 N-, 21-25 Nadd, right-aligned.
    f"{'Задание ' + str(task):<10}{nplus:>5}{nminus:>5}{nadd:>5}  60 с"
    for task, (nplus, nminus, nadd) in enumerate(
        [(15, 2, 1), (18, 1, 0), (21, 0, 2), (16, 3, 1), (19, 1, 0)], start=1)
] + [
    "",
    "Заключение: показатели внимания и памяти в пределах нормы;",
    "к четвёртому заданию заметно утомление (рост числа ошибок).",
]

def scramble(data: bytes, key: bytes) -> bytes:
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(data))

text = "\r\n".join(LINES).encode("cp1251") + b"\r\n"
out = pathlib.Path(__file__).with_name("demo.cry")
out.write_bytes(scramble(text, KEY))
print(f"{out}: {len(text)} bytes")
