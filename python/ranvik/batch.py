"""ranvik-batch: solves many graphs, on this machine's cores or on a Dask cluster,
and writes one solution file per graph and a table of the results.

    ranvik-batch graphs/ --out results --time-limit 60
    ranvik-batch 'sets/**/*.gr.gz' --out results --runs 200 --seed 1 --resume
    ranvik-batch --list graphs.txt --out results --scheduler tcp://host:8786

Each solve is ranvik.solve with the options given once (the same names). On
this machine every solve runs in a process of its own, so that a graph that
crashes its process or runs out of memory is a row with its status. On a
cluster, one Dask task per graph carries the graph's bytes (or its path with
--shared-fs); Dask runs the tasks of a worker that died again elsewhere.
Every tree is checked against its graph before it is written. See docs/batch.md.
"""

import argparse
import glob
import hashlib
import inspect
import math
import multiprocessing
import multiprocessing.connection
import os
import signal
import sys
import tempfile
import time
import uuid

from . import _batchtable

# The options of ranvik.solve a batch passes on, with their command-line
# types; their defaults are ranvik.solve's own.
_SOLVE_OPTIONS = ["time_limit", "runs", "seed", "threads", "method", "exact", "improve", "separator_runs", "flushes",
                  "ratios", "threshold", "flow"]

# The endings of a graph file's name left out of its solution file's name.
_ENDINGS = (".gz", ".gr", ".graph", ".metis", ".mtx", ".dimacs", ".col", ".edges", ".txt")


def _solve_defaults():
    import ranvik

    params = inspect.signature(ranvik.solve).parameters
    return {k: params[k].default for k in _SOLVE_OPTIONS}


# ---------------------------------------------------------------------------
# One solve: runs in a worker process (local) or a Dask worker's thread.

def _status_of(result):
    if result.parents is None:
        return "no-tree"
    if result.out_of_memory:
        return "out-of-memory"
    return "solved"


def solve_job(job, options, should_stop=None):
    """Reads and solves one graph; returns its row's fields and the parent array
    ("parents", None without a tree). job: path, data (the file's bytes or None:
    then the path is read), format, wall_limit (seconds or None). should_stop()
    true ends the solve with its best tree (status "interrupted")."""
    import numpy as np

    import ranvik

    start = time.monotonic()
    row = {"started": time.time(), "vertices": None, "edges": None, "height": None, "lower_bound": None,
           "proven": None, "seconds": None, "seed": None, "runs": None, "status": "error",
           "message": "", "parents": None}
    try:
        if job.get("data") is not None:
            # The graph's bytes, read as a file of the same name's ending would be.
            suffix = "".join(p for p in _name_endings(job["path"]))
            with tempfile.NamedTemporaryFile(suffix=suffix) as f:
                f.write(job["data"])
                f.flush()
                graph = ranvik.read(f.name, job["format"])
        else:
            graph = ranvik.read(job["path"], job["format"])
    except MemoryError:
        row.update(status="out-of-memory", message="ranvik: memory ran out while reading the graph")
        return _finish(row, start)
    except (OSError, ValueError) as e:
        row["message"] = str(e) if not isinstance(e, OSError) else f"{e.strerror or e}: {job['path']}"
        return _finish(row, start)
    row.update(vertices=graph.n, edges=graph.m)

    wall_end = start + job["wall_limit"] if job.get("wall_limit") else None
    state = {"stopped": False, "wall": False}

    def cancel():
        if should_stop is not None and should_stop():
            state["stopped"] = True
        elif wall_end is not None and time.monotonic() >= wall_end:
            state["wall"] = True
        return state["stopped"] or state["wall"]

    args = dict(options)
    args["ratios"] = tuple(args["ratios"])
    if wall_end is not None:
        # The library's own wall limit, counted from the solve's start: what is
        # left of the job's after reading the graph (at least a microsecond).
        args["wall_limit"] = max(wall_end - time.monotonic(), 1e-6)
    try:
        result = ranvik.solve(graph, cancel=cancel, **args)
    except KeyboardInterrupt as e:
        result = e.result
        state["stopped"] = True
    except MemoryError:
        row.update(status="out-of-memory", message="ranvik: memory ran out")
        return _finish(row, start)
    except (TypeError, ValueError) as e:
        row["message"] = str(e)
        return _finish(row, start)
    row.update(height=result.height, lower_bound=result.lower_bound, proven=bool(result.proven),
               seconds=round(result.seconds, 3), seed=result.seed, runs=result.runs,
               status=_status_of(result), message=result.message)
    if not state["stopped"] and wall_end is not None and time.monotonic() >= wall_end:
        state["wall"] = True
    if state["stopped"]:
        row["status"] = "interrupted"
    elif state["wall"] and not row["message"]:
        row["message"] = "stopped at the wall limit"
    if result.parents is not None:
        parents = np.asarray(result.parents, dtype=np.int64)
        valid, answer = ranvik.check(graph, parents)
        if not valid or answer != result.height:
            row.update(status="invalid", message=f"the tree does not check: {answer}")
        else:
            row["parents"] = parents
    return _finish(row, start)


def _finish(row, start):
    row["task_seconds"] = round(time.monotonic() - start, 3)
    row["ended"] = time.time()
    return row


def _name_endings(path):
    """The endings of path's name among the known ones ("g.mtx.gz": .mtx, .gz)."""
    name = os.path.basename(path)
    endings = []
    while True:
        low = name.lower()
        e = next((e for e in _ENDINGS if low.endswith(e) and len(name) > len(e)), None)
        if e is None:
            return list(reversed(endings))
        endings.append(name[-len(e):])
        name = name[:-len(e)]


def _held_address_space():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmSize:")) * 1024


def _local_child(conn, job, options, stop, memory_limit):
    """The body of a local worker process: one solve, its row sent back."""
    import resource

    signal.signal(signal.SIGINT, signal.SIG_IGN)  # Ctrl-C reaches the solve through stop, which the batch sets
    soft = None
    if memory_limit:
        import ctypes

        ctypes.CDLL(None).mallopt(-8, 1)  # M_ARENA_MAX: threads reserve no address space of their own
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        limit = _held_address_space() + memory_limit * (1 << 20)
        resource.setrlimit(resource.RLIMIT_AS, (limit if hard == resource.RLIM_INFINITY else min(limit, hard), hard))
    try:
        row = solve_job(job, options, stop.is_set)
    except MemoryError:
        row = {"status": "out-of-memory", "message": "ranvik: memory ran out", "parents": None}
    if soft is not None:
        resource.setrlimit(resource.RLIMIT_AS, (soft, resource.getrlimit(resource.RLIMIT_AS)[1]))
    conn.send(row)
    conn.close()


# ---------------------------------------------------------------------------
# The runners: each calls emit(job, row) as rows come, and returns True when
# every job was run (False after Ctrl-C).

def _signal_name(code):
    try:
        return signal.Signals(-code).name
    except ValueError:
        return f"signal {-code}"


def run_local(jobs, options, slots, memory_limit, emit):
    ctx = multiprocessing.get_context("forkserver")
    # Children forked from a server that holds ranvik already start in milliseconds (this module is
    # not preloaded: run as python3 -m ranvik.batch, the children import it as their main module).
    ctx.set_forkserver_preload(["ranvik"])
    stop = ctx.Event()
    queue = list(reversed(jobs))
    running = {}  # connection -> (process, job)
    stopping = False

    def start():
        job = queue.pop()
        here, there = ctx.Pipe(duplex=False)
        p = ctx.Process(target=_local_child, args=(there, job, options, stop, memory_limit), daemon=True)
        p.start()
        there.close()
        running[here] = (p, dict(job, started=time.time()))

    def collect(timeout):
        for conn in multiprocessing.connection.wait(list(running), timeout):
            p, job = running.pop(conn)
            try:
                row = conn.recv()
            except (EOFError, OSError):
                row = None
            conn.close()
            p.join()
            if row is not None:  # the process's time, its start and the row's way back included
                row.update(started=job["started"], ended=time.time())
            if row is None:
                if stopping:
                    continue  # killed by the Ctrl-C that stops the batch: missing, for --resume to solve
                code = p.exitcode
                why = f"killed by {_signal_name(code)}" if code is not None and code < 0 else f"exit status {code}"
                row = {"status": "crashed", "message": f"the solve's process ended without a result ({why})"}
            emit(job, row)

    try:
        while queue or running:
            while queue and len(running) < slots and not stopping:
                start()
            collect(1.0)
    except KeyboardInterrupt:
        stopping = True
        stop.set()
        try:
            while running:
                collect(1.0)
        except KeyboardInterrupt:
            for p, _ in running.values():
                p.kill()
            raise
    return not stopping


def _tries_on_scheduler(dask_scheduler, keys, retries):
    """The times each task was started: once, and again for each worker that
    died while running it (the scheduler's count) and each retry of an error."""
    out = {}
    for k in keys:
        ts = dask_scheduler.tasks.get(k)
        if ts is not None:
            out[k] = 1 + ts.suspicious + max(0, retries - ts.retries)
    return out


def _dask_task(job, options, stop_name):
    """One graph on a Dask worker; the batch's stop event, read at most twice a
    second, ends it with its best tree."""
    import distributed

    try:
        event = distributed.Event(stop_name, client=distributed.get_client())
    except Exception:
        event = None
    if event is not None and event.is_set():
        return {"status": "skipped"}
    worker = distributed.get_worker().address
    last = [time.monotonic(), False]

    def should_stop():
        now = time.monotonic()
        if event is not None and not last[1] and now - last[0] >= 0.5:
            last[0] = now
            last[1] = event.is_set()
        return last[1]

    return dict(solve_job(job, options, should_stop), worker=worker)


def run_dask(jobs, options, address, shared_fs, retries, emit):
    try:
        import distributed
    except ImportError:
        raise SystemExit("ranvik-batch: --scheduler needs Dask's distributed package "
                         "(Debian: python3-distributed; pip: distributed)") from None
    try:
        client = distributed.Client(address, timeout=30)
    except (OSError, TimeoutError) as e:
        raise SystemExit(f"ranvik-batch: cannot reach the Dask scheduler at {address}: {e}") from None
    stop_name = f"ranvik-batch-stop-{uuid.uuid4().hex}"
    stop = distributed.Event(stop_name, client=client)
    threads = sum(client.nthreads().values()) or 1
    queue = list(reversed(jobs))
    futures = {}  # future -> job
    done = distributed.as_completed()
    stopping = False

    def submit():
        job = dict(queue.pop())
        if not shared_fs:
            try:
                with open(job["path"], "rb") as f:
                    job["data"] = f.read()
            except OSError as e:
                emit(job, {"status": "error", "message": f"{e.strerror or e}: {job['path']}"})
                return
        key = f"ranvik-{os.path.basename(job['path'])}-{uuid.uuid4().hex}"
        fut = client.submit(_dask_task, job, options, stop_name, key=key, pure=False, retries=retries)
        job.pop("data", None)
        futures[fut] = job
        done.add(fut)

    def fill():
        # A few tasks ahead of the workers: the graphs' bytes wait on the client, not on the scheduler.
        while queue and len(futures) < 2 * threads and not stopping:
            submit()

    def take(fut):
        job = futures.pop(fut)
        tries = client.run_on_scheduler(_tries_on_scheduler, keys=[fut.key], retries=retries).get(fut.key)
        if fut.status == "finished":
            row = fut.result()
        elif fut.status == "cancelled":
            row = None
        else:
            e = fut.exception()
            status = "crashed" if type(e).__name__ == "KilledWorker" else "error"
            row = {"status": status, "message": f"{type(e).__name__}: {e}"}
        fut.release()
        if row is None or row.get("status") == "skipped":
            return
        row["tries"] = tries
        emit(job, row)

    try:
        fill()
        while futures:
            fut = next(done)
            take(fut)
            fill()
    except KeyboardInterrupt:
        stopping = True
        try:
            stop.set()
            for fut in distributed.as_completed(list(futures)):
                take(fut)
        except KeyboardInterrupt:
            client.cancel(list(futures))
            client.close()
            raise
    client.close()
    return not stopping


# ---------------------------------------------------------------------------
# The command line.

def _inputs(args, parser):
    """The graph files named by the arguments, each once, in the order given
    (a folder's files and a pattern's matches sorted by name)."""
    named = list(args.inputs)
    if args.list:
        try:
            with open(args.list, encoding="utf-8") as f:
                base = os.path.dirname(os.path.abspath(args.list))
                for line in f:
                    line = line.strip()
                    if line and not line.startswith("#"):
                        named.append(line if os.path.isabs(line) else os.path.join(base, line))
        except OSError as e:
            parser.error(f"cannot read the list {args.list}: {e.strerror}")
    paths = []
    for item in named:
        if os.path.isdir(item):
            paths += sorted(os.path.join(item, f) for f in os.listdir(item)
                            if not f.startswith(".") and os.path.isfile(os.path.join(item, f)))
        elif not os.path.exists(item) and glob.has_magic(item):
            matches = sorted(p for p in glob.glob(item, recursive=True) if os.path.isfile(p))
            if not matches:
                parser.error(f"no file matches {item}")
            paths += matches
        else:
            paths.append(item)  # a missing file is a row with its error
    seen = set()
    out = []
    for p in paths:
        key = os.path.abspath(p)
        if key not in seen:
            seen.add(key)
            out.append(p)
    return out


def _solution_names(paths):
    """A solution file name for each graph: its name without the graph endings,
    with a digest of its path where two graphs share a name."""
    base = {}
    for p in paths:
        name = os.path.basename(p)
        stem = name[:len(name) - sum(map(len, _name_endings(p)))]
        base[p] = stem
    count = {}
    for stem in base.values():
        count[stem] = count.get(stem, 0) + 1
    return {p: (stem if count[stem] == 1 else f"{stem}-{hashlib.sha1(os.path.abspath(p).encode()).hexdigest()[:8]}")
            + ".sol" for p, stem in base.items()}


def _parser():
    defaults = _solve_defaults()
    p = argparse.ArgumentParser(
        prog="ranvik-batch",
        description="Solve many graphs with ranvik.solve, on this machine's cores or on a Dask cluster, and write "
                    "a solution file per graph and a table of the results (results.csv, results.jsonl).",
    )
    p.add_argument("inputs", nargs="*", metavar="GRAPH",
                   help="graph files, folders (their files) and glob patterns (quoted; ** matches folders)")
    p.add_argument("--list", metavar="FILE", help="a file naming a graph per line (relative to its folder)")
    p.add_argument("--out", required=True, metavar="DIR", help="folder of the table and the solution files")
    p.add_argument("--resume", action="store_true",
                   help="skip the graphs the table holds with the same options (not those stopped by Ctrl-C)")
    p.add_argument("--format", default="auto", help="the graphs' format as ranvik.read takes it (default: auto)")
    g = p.add_argument_group("the solve (the names and defaults of ranvik.solve)")
    g.add_argument("--time-limit", type=int, default=defaults["time_limit"], metavar="S",
                   help=f"seconds of processor time per search thread (default {defaults['time_limit']})")
    g.add_argument("--wall-limit", type=float, metavar="S", help="wall seconds per graph, its reading included")
    g.add_argument("--runs", type=int, default=defaults["runs"], metavar="N", help="run budget (default: none)")
    g.add_argument("--seed", default=defaults["seed"], metavar="S",
                   help=f"seed, or 'random' for one drawn per graph (default {defaults['seed']})")
    g.add_argument("--threads", type=int, default=defaults["threads"], metavar="N",
                   help=f"searches at once per graph (default {defaults['threads']})")
    g.add_argument("--method", default=defaults["method"], choices=["hybrid", "separators", "greedy"])
    g.add_argument("--exact", action=argparse.BooleanOptionalAction, default=defaults["exact"],
                   help="exact search and annealing on small graphs")
    g.add_argument("--improve", action=argparse.BooleanOptionalAction, default=defaults["improve"])
    g.add_argument("--separator-runs", type=int, default=defaults["separator_runs"], metavar="N")
    g.add_argument("--flushes", type=int, default=defaults["flushes"], metavar="N")
    g.add_argument("--ratios", default=",".join(map(str, defaults["ratios"])), metavar="MIN,MAX")
    g.add_argument("--threshold", type=int, default=defaults["threshold"], metavar="N")
    g.add_argument("--flow", action=argparse.BooleanOptionalAction, default=defaults["flow"])
    r = p.add_argument_group("where the solves run")
    r.add_argument("--jobs", type=int, metavar="N",
                   help="solves at once on this machine (default: the cores divided by --threads)")
    r.add_argument("--memory-limit", type=int, metavar="MB",
                   help="address space a local solve may take beyond what its process holds at the start")
    r.add_argument("--scheduler", metavar="ADDRESS", help="a Dask scheduler (tcp://host:8786) to send the graphs to")
    r.add_argument("--shared-fs", action="store_true",
                   help="with --scheduler: send the graphs' paths, which the workers read, instead of their bytes")
    r.add_argument("--retries", type=int, default=2, metavar="N",
                   help="with --scheduler: runs again of a task that raised (default 2; a worker's death is retried "
                        "by Dask on its own)")
    return p


def _options(args, parser):
    seed = None if str(args.seed).lower() in ("random", "none") else args.seed
    if seed is not None:
        try:
            seed = int(seed)
        except ValueError:
            parser.error(f"--seed must be a whole number or 'random', not {args.seed}")
    try:
        ratios = [int(x) for x in args.ratios.split(",")]
        if len(ratios) != 2:
            raise ValueError
    except ValueError:
        parser.error(f"--ratios must be MIN,MAX, not {args.ratios}")
    options = dict(time_limit=args.time_limit, runs=args.runs, seed=seed, threads=args.threads, method=args.method,
                   exact=args.exact, improve=args.improve, separator_runs=args.separator_runs, flushes=args.flushes,
                   ratios=ratios, threshold=args.threshold, flow=args.flow)
    import ranvik

    try:  # the values refused before any graph is read: solve() on an empty graph checks them all
        ranvik.solve((0, []), **{**options, "ratios": tuple(ratios)})
    except (TypeError, ValueError) as e:
        parser.error(str(e).removeprefix("ranvik: "))
    return options


class _Progress:
    """A tqdm bar on a terminal, else a line per graph on standard error; the
    closing summary."""

    def __init__(self, total, skipped):
        self.total = total
        self.count = 0
        self.statuses = {}
        self.proven = 0
        self.solve_seconds = 0.0
        self.slowest = []
        self.start = time.monotonic()
        self.bar = None
        if sys.stderr.isatty():
            try:
                import tqdm

                self.bar = tqdm.tqdm(total=total, unit="graph", dynamic_ncols=True, file=sys.stderr)
            except ImportError:
                pass
        if skipped:
            self._say(f"ranvik-batch: {skipped} graphs already in the table, {total} to solve")

    def _say(self, line):
        if self.bar is not None:
            self.bar.write(line, file=sys.stderr)
        else:
            print(line, file=sys.stderr, flush=True)

    def row(self, row):
        self.count += 1
        status = row["status"]
        self.statuses[status] = self.statuses.get(status, 0) + 1
        self.proven += bool(row.get("proven"))
        if row.get("seconds") is not None:
            self.solve_seconds += row["seconds"]
            self.slowest = sorted(self.slowest + [(row["seconds"], row["graph"])], reverse=True)[:3]
        if self.bar is not None:
            self.bar.set_postfix_str(f"{self.statuses.get('solved', 0)} solved, {self.proven} proven", refresh=False)
            self.bar.update(1)
            if status not in ("solved",):
                self._say(f"{row['graph']}: {status}: {row.get('message', '')}")
        else:
            h = "" if row.get("height") is None else f" h={row['height']} lb={row['lower_bound']}"
            s = "" if row.get("seconds") is None else f" {row['seconds']:.2f}s"
            msg = f": {row['message']}" if row.get("message") else ""
            print(f"ranvik-batch: [{self.count}/{self.total}] {row['graph']} {status}{h}{s}{msg}", file=sys.stderr,
                  flush=True)

    def close(self, complete):
        if self.bar is not None:
            self.bar.close()
        wall = time.monotonic() - self.start
        failed = sum(c for s, c in self.statuses.items() if s not in ("solved", "interrupted"))
        parts = [f"{self.statuses.get('solved', 0)} solved ({self.proven} proven)"]
        if self.statuses.get("interrupted"):
            parts.append(f"{self.statuses['interrupted']} interrupted")
        parts.append(f"{failed} failed")
        others = ", ".join(f"{c} {s}" for s, c in sorted(self.statuses.items())
                           if s not in ("solved", "interrupted"))
        line = f"ranvik-batch: {self.count} of {self.total} graphs: " + ", ".join(parts)
        if others:
            line += f" ({others})"
        line += f"; {self.solve_seconds:.1f} s of solves in {wall:.1f} s"
        if self.slowest:
            line += "; slowest " + ", ".join(f"{g} {s:.1f} s" for s, g in self.slowest)
        if not complete:
            line += "; stopped by Ctrl-C: --resume solves the rest"
        print(line, file=sys.stderr, flush=True)


def _write_solution(path, height, parents):
    part = path + ".part"
    with open(part, "w") as f:
        f.write(f"{height}\n")
        if len(parents):
            f.write("\n".join(map(str, (parents + 1).tolist())))
            f.write("\n")
    os.replace(part, path)


def main(argv=None):
    parser = _parser()
    args = parser.parse_args(argv)
    if not args.inputs and not args.list:
        parser.error("no graphs: name files, folders or patterns, or --list FILE")
    if args.shared_fs and not args.scheduler:
        parser.error("--shared-fs goes with --scheduler")
    if args.memory_limit is not None and args.scheduler:
        parser.error("--memory-limit applies to local solves: a Dask worker has its own (dask worker --memory-limit)")
    for name in ("jobs", "memory_limit"):
        if getattr(args, name) is not None and getattr(args, name) < 1:
            parser.error(f"--{name.replace('_', '-')} must be at least 1")
    if args.wall_limit is not None and not (args.wall_limit > 0 and math.isfinite(args.wall_limit)):
        parser.error("--wall-limit must be a positive number of seconds")
    if args.retries < 0:
        parser.error("--retries must be at least 0")
    options = _options(args, parser)
    paths = _inputs(args, parser)
    solutions = _solution_names(paths)

    os.makedirs(os.path.join(args.out, "solutions"), exist_ok=True)
    table = _batchtable.Table(args.out)
    # What decides a row's result: the solve's options and the batch's limits and format.
    key = dict(options, format=args.format, wall_limit=args.wall_limit, memory_limit=args.memory_limit)
    done = table.done(key) if args.resume else {}
    jobs = [dict(path=p, format=args.format, wall_limit=args.wall_limit) for p in paths
            if os.path.abspath(p) not in done]
    progress = _Progress(len(jobs), len(paths) - len(jobs))

    def emit(job, fields):
        row = {k: None for k in _batchtable.COLUMNS}
        row.update({k: v for k, v in fields.items() if k != "parents"})
        row.setdefault("message", "")
        row["message"] = row["message"] or ""
        row.update(graph=job["path"], path=os.path.abspath(job["path"]), options=key)
        if row["tries"] is None:
            row["tries"] = 1
        parents = fields.get("parents")
        if parents is not None:
            rel = os.path.join("solutions", solutions[job["path"]])
            _write_solution(os.path.join(args.out, rel), fields["height"], parents)
            row["solution"] = rel
        table.append(row)
        progress.row(row)

    complete = False
    try:
        if args.scheduler:
            complete = run_dask(jobs, options, args.scheduler, args.shared_fs, args.retries, emit)
        else:
            cores = len(os.sched_getaffinity(0))
            slots = args.jobs or max(1, cores // options["threads"] if options["threads"] else 1)
            complete = run_local(jobs, options, slots, args.memory_limit, emit)
    except KeyboardInterrupt:
        pass
    finally:
        table.close()
        table.write_csv()
        progress.close(complete)
    failed = sum(c for s, c in progress.statuses.items() if s not in ("solved",))
    return 130 if not complete else (1 if failed else 0)


if __name__ == "__main__":
    sys.exit(main())
