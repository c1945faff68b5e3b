#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that holds every byte back a fixed time in each
direction, as a slow network would, for the game online's checks and its
latency benchmark. SIGUSR1 cuts every connection through it at once, as a
network that fails does; new ones are taken as before.

Usage: delay_proxy.py TARGET_PORT DELAY_MS
Prints "proxying 127.0.0.1:PORT" once it listens on a port of its own.
"""
import asyncio
import signal
import sys

target_port = int(sys.argv[1])
delay = int(sys.argv[2]) / 1000.0
open_writers = set()


async def carry(reader, writer):
    # Each chunk is written delay after it came; the loop keeps the order
    # of calls due at the same time, so the bytes keep theirs.
    loop = asyncio.get_running_loop()
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            loop.call_at(loop.time() + delay, writer.write, data)
    except (ConnectionError, OSError):
        pass
    loop.call_at(loop.time() + delay, writer.close)


async def connection(client_reader, client_writer):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    except OSError:
        client_writer.close()
        return
    writers = (client_writer, server_writer)
    open_writers.update(writers)
    await asyncio.gather(carry(client_reader, server_writer), carry(server_reader, client_writer))
    open_writers.difference_update(writers)


def cut():
    for writer in list(open_writers):
        writer.transport.abort()
    open_writers.clear()


async def main():
    server = await asyncio.start_server(connection, "127.0.0.1", 0)
    asyncio.get_running_loop().add_signal_handler(signal.SIGUSR1, cut)
    print("proxying 127.0.0.1:%d" % server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
